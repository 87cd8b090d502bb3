// The item-tree layer of the kit's row-model chain: a tree of int items under an invisible,
// expanded root, filled lazily by the derived model's FillChildren on the first expansion of an
// item, and re-inserted from the tree on later expansions. Models fill the top level by pointing
// the fill context at the root and calling FillChildren (see fillRoot).
#pragma once

#include <deque>

#include "zindel/base_hierarchical_model.h"

namespace zindelfrw_61 {

template <class Interface, class Item> class CHierarchicalModel : public CBaseHierarchicalModel<Interface, void*> {
public:
    CHierarchicalModel();
    // Destroys the item tree.
    ~CHierarchicalModel() override;
    // Nodes point at each other: a copy would point into the original.
    CHierarchicalModel(const CHierarchicalModel&) = delete;
    CHierarchicalModel& operator=(const CHierarchicalModel&) = delete;

    // Destroys the item tree below the root, points the fill context at the root (insertion row
    // 0) and removes every visible row. The root keeps its flags; nothing is announced.
    void Clear() override;
    // Points the fill context at the row's node (insertion row: the next one). When that parent
    // may have children and has none yet, FillChildren makes them (and their rows, through
    // AddChildItem) and its answer is returned; an answer of 0 turns the parent into a leaf.
    // Otherwise the existing children's rows are inserted after row, with the rows of expanded
    // descendants, and their number is returned.
    int InsertChildRows(int row) override;
    // CompareItems of the two nodes' items.
    bool CompareItemPtrs(void* const& a, void* const& b) const override;

    // Creates the children of the fill parent (whose item is parent) with AddChildItem; answers
    // how many it added, 0 for none. The kit's default adds none.
    virtual int FillChildren(const Item& parent);
    // Whether item a goes before item b; the kit's default separates no pair.
    virtual bool CompareItems(const Item& a, const Item& b) const;

    // Appends a child to the fill parent. When the fill parent and all its ancestors are expanded
    // and have children, its row is inserted at the insertion row (when 0 <= it <= row count) and
    // the insertion row advances by one either way. A child that may have children starts
    // collapsed and is filled on its own first expansion. The node stays where it is until the
    // tree is cleared.
    HierarchyNode* AddChildItem(const Item& item, bool mayHaveChildren = false);
    // Room for count more children of the fill parent, and for their rows, so that a long run
    // of AddChildItem does not grow the vectors step by step.
    void ReserveChildItems(std::size_t count);

    const HierarchyNode& GetRoot() const { return m_root; }

protected:
    // Clears the tree and the rows (Clear of this layer, without the derived layers' additions),
    // then fills the root's children: FillChildren(rootItem). Answers what FillChildren answers.
    int fillRoot(const Item& rootItem);
    // What Clear of this layer does, for derived models whose Clear does more.
    void clearItems();

    HierarchyNode m_root;
    // Every node below the root, made in blocks rather than one by one: a model of a long function
    // has a node per row. A deque's elements stay where they are as it grows.
    std::deque<HierarchyNode> m_nodes;
    HierarchyNode* m_fillParent = &m_root;
    int m_insertPosition = 0;

private:
    int insertChildren(const HierarchyNode& parent, int position);
};

extern template class CHierarchicalModel<zindelgrid_61::IGridModel, int>;

} // namespace zindelfrw_61
