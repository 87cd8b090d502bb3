// The kit's row-model chain, compiled once for the grid models' int items.
#include <algorithm>

#include "zindel/hierarchical_model.h"

namespace zindelfrw_61 {

// ---- CBaseHierarchicalModel

template <class Interface, class Item> CBaseHierarchicalModel<Interface, Item>::~CBaseHierarchicalModel() = default;

template <class Interface, class Item>
int CBaseHierarchicalModel<Interface, Item>::TranslateIndex(int index, bool* removed) const
{
    return m_translator ? m_translator->TranslateIndex(index, removed) : index;
}

template <class Interface, class Item> RowState CBaseHierarchicalModel<Interface, Item>::GetRowState(int row) const
{
    return validRow(row) ? m_visibleRows[std::size_t(row)].state : ROW_LEAF;
}

template <class Interface, class Item> int CBaseHierarchicalModel<Interface, Item>::GetRowLevel(int row) const
{
    return validRow(row) ? m_visibleRows[std::size_t(row)].level : 0;
}

template <class Interface, class Item>
const HierarchyNode* CBaseHierarchicalModel<Interface, Item>::GetRowNode(int row) const
{
    return validRow(row) ? static_cast<const HierarchyNode*>(m_visibleRows[std::size_t(row)].node) : nullptr;
}

template <class Interface, class Item> void CBaseHierarchicalModel<Interface, Item>::Clear()
{
    m_visibleRows.clear();
}

template <class Interface, class Item>
bool CBaseHierarchicalModel<Interface, Item>::CompareItemPtrs(const Item& /*a*/, const Item& /*b*/) const
{
    return false;
}

template <class Interface, class Item>
void CBaseHierarchicalModel<Interface, Item>::announceRows(IIndexTranslator* translator)
{
    // The add/remove translator goes back to 0 even when a subscriber throws.
    struct Reset {
        CAddRemoveTranslator& translator;
        ~Reset() { translator.Set(0, 0); }
    } reset{m_addRemoveTranslator};
    m_translator = translator;
    this->m_rowsChanged.emit();
}

template <class Interface, class Item> void CBaseHierarchicalModel<Interface, Item>::ExpandRow(int row, bool expand)
{
    if (!validRow(row))
        return;
    // Inserting the children of a row that shows them already would show them twice.
    if (expand && m_visibleRows[std::size_t(row)].state == ROW_EXPANDED)
        return;
    if (auto* node = static_cast<HierarchyNode*>(m_visibleRows[std::size_t(row)].node))
        node->expanded = expand;
    int count = 0;
    if (expand) {
        m_visibleRows[std::size_t(row)].state = ROW_EXPANDED;
        const int before = GetRowCount();
        InsertChildRows(row);
        count = GetRowCount() - before;
    } else {
        m_visibleRows[std::size_t(row)].state = ROW_COLLAPSED;
        const int level = m_visibleRows[std::size_t(row)].level;
        int end = row + 1;
        while (end < GetRowCount() && m_visibleRows[std::size_t(end)].level > level)
            ++end;
        m_visibleRows.erase(m_visibleRows.begin() + row + 1, m_visibleRows.begin() + end);
        count = -(end - row - 1);
    }
    m_addRemoveTranslator.Set(row, count);
    announceRows(&m_addRemoveTranslator);
}

template class CBaseHierarchicalModel<zindelgrid_61::IGridModel, void*>;

// ---- CHierarchicalModel<Interface, Item>

namespace {

RowState stateOf(const HierarchyNode& node)
{
    if (!node.hasChildren)
        return ROW_LEAF;
    return node.expanded ? ROW_EXPANDED : ROW_COLLAPSED;
}

// Whether the node and all its ancestors show their children.
bool showsChildren(const HierarchyNode* node)
{
    for (; node; node = node->parent)
        if (!node->hasChildren || !node->expanded)
            return false;
    return true;
}

} // namespace

template <class Interface, class Item> CHierarchicalModel<Interface, Item>::CHierarchicalModel()
{
    m_root.expanded = true;
    m_root.hasChildren = true;
}

template <class Interface, class Item> CHierarchicalModel<Interface, Item>::~CHierarchicalModel()
{
    // Rows point into the tree: drop them first.
    this->m_visibleRows.clear();
    m_root.children.clear();
    m_nodes.clear();
}

template <class Interface, class Item> void CHierarchicalModel<Interface, Item>::clearItems()
{
    this->m_visibleRows.clear();
    m_root.children.clear();
    m_nodes.clear();
    m_fillParent = &m_root;
    m_insertPosition = 0;
}

template <class Interface, class Item> void CHierarchicalModel<Interface, Item>::Clear()
{
    clearItems();
    CBaseHierarchicalModel<Interface, void*>::Clear();
}

template <class Interface, class Item> int CHierarchicalModel<Interface, Item>::fillRoot(const Item& rootItem)
{
    clearItems();
    return FillChildren(rootItem);
}

template <class Interface, class Item> int CHierarchicalModel<Interface, Item>::FillChildren(const Item& /*parent*/)
{
    return 0;
}

template <class Interface, class Item>
bool CHierarchicalModel<Interface, Item>::CompareItems(const Item& /*a*/, const Item& /*b*/) const
{
    return false;
}

template <class Interface, class Item>
bool CHierarchicalModel<Interface, Item>::CompareItemPtrs(void* const& a, void* const& b) const
{
    return CompareItems(static_cast<const HierarchyNode*>(a)->item, static_cast<const HierarchyNode*>(b)->item);
}

template <class Interface, class Item>
HierarchyNode* CHierarchicalModel<Interface, Item>::AddChildItem(const Item& item, bool mayHaveChildren)
{
    HierarchyNode* parent = m_fillParent;
    parent->hasChildren = true;
    HierarchyNode* added = &m_nodes.emplace_back();
    added->item = item;
    added->hasChildren = mayHaveChildren;
    added->parent = parent;
    parent->children.push_back(added);
    if (showsChildren(parent)) {
        auto& rows = this->m_visibleRows;
        if (m_insertPosition >= 0 && m_insertPosition <= int(rows.size()))
            rows.insert(rows.begin() + m_insertPosition,
                        HierarchyRowEntry{stateOf(*added), std::int16_t(parent->depth()), added});
        ++m_insertPosition;
    }
    return added;
}

template <class Interface, class Item> void CHierarchicalModel<Interface, Item>::ReserveChildItems(std::size_t count)
{
    HierarchyNode* parent = m_fillParent;
    parent->children.reserve(parent->children.size() + count);
    if (showsChildren(parent))
        this->m_visibleRows.reserve(this->m_visibleRows.size() + count);
}

template <class Interface, class Item>
int CHierarchicalModel<Interface, Item>::insertChildren(const HierarchyNode& parent, int position)
{
    auto& rows = this->m_visibleRows;
    const auto level = std::int16_t(parent.depth());
    int inserted = 0;
    for (HierarchyNode* child : parent.children) {
        if (position >= 0 && position <= int(rows.size()))
            rows.insert(rows.begin() + position, HierarchyRowEntry{stateOf(*child), level, child});
        ++position;
        ++inserted;
        if (child->hasChildren && child->expanded) {
            const int deeper = insertChildren(*child, position);
            position += deeper;
            inserted += deeper;
        }
    }
    return inserted;
}

template <class Interface, class Item> int CHierarchicalModel<Interface, Item>::InsertChildRows(int row)
{
    if (this->validRow(row)) {
        if (auto* node = static_cast<HierarchyNode*>(this->m_visibleRows[std::size_t(row)].node)) {
            m_fillParent = node;
            m_insertPosition = row + 1;
        }
    }
    HierarchyNode* parent = m_fillParent;
    if (!parent)
        return 0;
    if (parent->hasChildren && parent->children.empty()) {
        const int filled = FillChildren(parent->item);
        if (filled != 0)
            return filled;
        parent->hasChildren = false;
        parent->children.clear();
        if (this->validRow(row))
            this->m_visibleRows[std::size_t(row)].state = ROW_LEAF;
        return 0;
    }
    return insertChildren(*parent, row + 1);
}

template class CHierarchicalModel<zindelgrid_61::IGridModel, int>;

} // namespace zindelfrw_61

namespace zindelgrid_61 {

namespace {

struct SortEntry {
    zindelfrw_61::HierarchyNode* node = nullptr;
    zindelfrw_61::RowState state = zindelfrw_61::ROW_LEAF;
    int previousRow = 0;
    std::vector<SortEntry> children;
};

// Collects the rows of one level from p on, each with the deeper rows that follow it.
std::vector<SortEntry> collectLevel(const std::vector<zindelfrw_61::HierarchyRowEntry>& rows, int& p, int end,
                                    int level)
{
    std::vector<SortEntry> entries;
    while (p < end && rows[std::size_t(p)].level >= level) {
        const auto& row = rows[std::size_t(p)];
        if (row.level == level) {
            entries.push_back({static_cast<zindelfrw_61::HierarchyNode*>(row.node), row.state, p, {}});
            ++p;
        } else if (entries.empty()) {
            break; // deeper rows without a row of this level before them stay where they are
        } else {
            entries.back().children = collectLevel(rows, p, end, row.level);
        }
    }
    return entries;
}

template <class Less> void sortLevel(std::vector<SortEntry>& entries, const Less& less)
{
    for (SortEntry& e : entries)
        if (!e.children.empty())
            sortLevel(e.children, less);
    std::stable_sort(entries.begin(), entries.end(), less);
}

void writeLevel(std::vector<zindelfrw_61::HierarchyRowEntry>& rows, const std::vector<SortEntry>& entries, int& p,
                int level, std::vector<int>& order)
{
    for (const SortEntry& e : entries) {
        rows[std::size_t(p)] = {e.state, std::int16_t(level), e.node};
        order.push_back(e.previousRow);
        ++p;
        writeLevel(rows, e.children, p, level + 1, order);
    }
}

} // namespace

template <class Base> void CColumnSortingImp<Base>::sortRange(int start, int end)
{
    const int count = this->GetRowCount();
    if (start < 0 || start >= count || end < 0 || end > count || end - start <= 1)
        return;
    auto& rows = this->m_visibleRows;
    const int level = rows[std::size_t(start)].level;
    int p = start;
    std::vector<SortEntry> top = collectLevel(rows, p, end, level);
    sortLevel(top, [this](const SortEntry& a, const SortEntry& b) {
        void* const na = a.node;
        void* const nb = b.node;
        return this->CompareItemPtrs(na, nb);
    });
    std::vector<int> order;
    p = start;
    writeLevel(rows, top, p, level, order);
    if (end - start == count) {
        auto& table = this->m_vectorTranslator.GetTable();
        table.assign(std::size_t(count), 0);
        for (int i = 0; i < count; ++i)
            table[std::size_t(i)] = i;
        for (std::size_t newRow = 0; newRow < order.size(); ++newRow)
            table[std::size_t(order[newRow])] = int(newRow) + start;
        this->m_translator = &this->m_vectorTranslator;
    }
}

template <class Base> int CColumnSortingImp<Base>::InsertChildRows(int row)
{
    const int before = this->GetRowCount();
    const int answer = Base::InsertChildRows(row);
    const int count = this->GetRowCount() - before;
    if (this->IsSorted() && count > 1)
        sortRange(row + 1, row + 1 + count);
    return answer;
}

template <class Base> void CColumnSortingImp<Base>::SortByColumn(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
    sortRange(0, this->GetRowCount());
    this->announceRows(this->m_translator);
    this->m_vectorTranslator.GetTable().clear();
    this->m_translator = nullptr;
}

template class CColumnSortingImp<zindelfrw_61::CHierarchicalModel<IGridModel, int>>;
template class CHierarchicalModel<int>;

} // namespace zindelgrid_61
