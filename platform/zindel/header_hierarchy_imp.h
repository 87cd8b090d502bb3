// The children of a header node: an owned, ordered list of Child items (CHeaderVisItem), with
// child access and MoveChild. CHeaderVisModel (a root) and CHeaderVisItem (an inner node) both
// keep their children through it. Children are owned one by one, so a pointer to a child stays
// valid when others are added, moved or removed.
#pragma once

#include <memory>
#include <vector>

namespace zindelgrid_61 {

template <class Base, class Node, class Child> class HeaderHierarchyImp : public Base {
public:
    HeaderHierarchyImp() = default;
    // Deep copy: the children are copied, and the copies' parent is this node.
    HeaderHierarchyImp(const HeaderHierarchyImp& other);
    HeaderHierarchyImp& operator=(const HeaderHierarchyImp& other);
    // Destroys the children (each its own children first).
    ~HeaderHierarchyImp() override;

    int GetChildCount() const override { return int(m_children.size()); }
    const Node* GetChildConst(int index) const override;
    Node* GetChild(int index) override;
    void MoveChild(int from, int to) override;

    // Appends a copy of child (with its children) and answers the copy, whose parent is this node.
    Child& AddChild(const Child& child);
    void RemoveAllChildren() { m_children.clear(); }

protected:
    void copyChildren(const HeaderHierarchyImp& other);

    std::vector<std::unique_ptr<Child>> m_children;
};

} // namespace zindelgrid_61
