// The header tree: children lists, header nodes and the root, compiled once.
#include "zindel/c_header_vis_model.h"

namespace zindelgrid_61 {

template <class Base, class Node, class Child>
HeaderHierarchyImp<Base, Node, Child>::HeaderHierarchyImp(const HeaderHierarchyImp& other) : Base(other)
{
    copyChildren(other);
}

template <class Base, class Node, class Child>
HeaderHierarchyImp<Base, Node, Child>& HeaderHierarchyImp<Base, Node, Child>::operator=(const HeaderHierarchyImp& other)
{
    if (this != &other) {
        Base::operator=(other);
        copyChildren(other);
    }
    return *this;
}

template <class Base, class Node, class Child> HeaderHierarchyImp<Base, Node, Child>::~HeaderHierarchyImp() = default;

template <class Base, class Node, class Child>
void HeaderHierarchyImp<Base, Node, Child>::copyChildren(const HeaderHierarchyImp& other)
{
    // Built aside first, so copying a node into its own subtree reads the old children.
    std::vector<std::unique_ptr<Child>> copies;
    copies.reserve(other.m_children.size());
    for (const auto& child : other.m_children) {
        copies.push_back(std::make_unique<Child>(*child));
        copies.back()->m_parent = this;
    }
    m_children = std::move(copies);
}

template <class Base, class Node, class Child>
const Node* HeaderHierarchyImp<Base, Node, Child>::GetChildConst(int index) const
{
    return index >= 0 && index < GetChildCount() ? m_children[std::size_t(index)].get() : nullptr;
}

template <class Base, class Node, class Child> Node* HeaderHierarchyImp<Base, Node, Child>::GetChild(int index)
{
    return index >= 0 && index < GetChildCount() ? m_children[std::size_t(index)].get() : nullptr;
}

template <class Base, class Node, class Child> void HeaderHierarchyImp<Base, Node, Child>::MoveChild(int from, int to)
{
    if (from < 0 || from >= GetChildCount())
        return;
    const int target = from < to ? to - 1 : to;
    std::unique_ptr<Child> moved = std::move(m_children[std::size_t(from)]);
    m_children.erase(m_children.begin() + from);
    if (target >= 0 && target < GetChildCount())
        m_children.insert(m_children.begin() + target, std::move(moved));
    else
        m_children.push_back(std::move(moved));
}

template <class Base, class Node, class Child>
Child& HeaderHierarchyImp<Base, Node, Child>::AddChild(const Child& child)
{
    auto copy = std::make_unique<Child>(child);
    copy->m_parent = this;
    m_children.push_back(std::move(copy));
    return *m_children.back();
}

CHeaderVisItem::CHeaderVisItem(const CHeaderVisItem& other)
    : HeaderHierarchyImp(other), m_column(other.m_column), m_kind(other.m_kind)
{
}

CHeaderVisItem& CHeaderVisItem::operator=(const CHeaderVisItem& other)
{
    if (this != &other) {
        HeaderHierarchyImp::operator=(other);
        m_column = other.m_column;
        m_kind = other.m_kind;
    }
    return *this;
}

CHeaderVisItem::~CHeaderVisItem() = default;

template class HeaderHierarchyImp<IHeaderVisItem, IHeaderVisItem, CHeaderVisItem>;
template class HeaderHierarchyImp<IHeaderVisModel, IHeaderVisItem, CHeaderVisItem>;

} // namespace zindelgrid_61
