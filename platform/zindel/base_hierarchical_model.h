// The first layer of the kit's row-model chain: the visible-row list, the current index
// translator with the two concrete translators, and the generic expand and collapse. Derived
// layers keep the item tree (zindelfrw_61::CHierarchicalModel) and the sort
// (zindelgrid_61::CColumnSortingImp); grid models derive from zindelgrid_61::CHierarchicalModel<int>.
// Item is the untyped item handle of this layer (void*: the address of the row's HierarchyNode).
#pragma once

#include <vector>

#include "zindel/add_remove_translator.h"
#include "zindel/grid_model.h"
#include "zindel/hierarchy_records.h"
#include "zindel/vector_translator.h"

namespace zindelfrw_61 {

template <class Interface, class Item> class CBaseHierarchicalModel : public Interface {
public:
    CBaseHierarchicalModel() = default;
    // Disconnects the subscribers of both signals (they go with the interface layers).
    ~CBaseHierarchicalModel() override;
    CBaseHierarchicalModel(const CBaseHierarchicalModel&) = delete;
    CBaseHierarchicalModel& operator=(const CBaseHierarchicalModel&) = delete;

    bool IsValid() const override { return true; }
    // Forwards to the current translator; the index unchanged while there is none.
    int TranslateIndex(int index, bool* removed = nullptr) const override;
    int GetRowCount() const override { return int(m_visibleRows.size()); }
    RowState GetRowState(int row) const override;
    int GetRowLevel(int row) const override;
    // Expanding fills the row's children on first use and inserts their rows (InsertChildRows,
    // which the sorting layer has sort them when the model is sorted), and announces the inserted
    // rows; collapsing removes the deeper rows that follow. During the rows-changed emission the
    // add/remove translator is current with position = row and count = rows added (negative:
    // removed); both are 0 again afterwards. Expanding a row that is already expanded changes
    // nothing and announces nothing.
    void ExpandRow(int row, bool expand) override;

    // Removes every visible row; announces nothing.
    virtual void Clear();
    // Inserts the visible rows of the row's children after it; answers how many.
    virtual int InsertChildRows(int row) = 0;
    virtual bool IsSorted() const { return false; }
    // Whether item a goes before item b.
    virtual bool CompareItemPtrs(const Item& a, const Item& b) const;

    // The row's node; null for a row outside the rows.
    const HierarchyNode* GetRowNode(int row) const;
    // The translator TranslateIndex forwards to (null: identity). Outside an emission it is null
    // or a translator that maps every row to itself.
    const IIndexTranslator* GetCurrentTranslator() const { return m_translator; }

protected:
    // The layers above keep their hooks out of the virtual table: grid models and the grid count
    // on the place of every operation in it.
    bool validRow(int row) const { return row >= 0 && row < int(m_visibleRows.size()); }
    // Makes translator current, emits m_rowsChanged, and leaves the add/remove translator at 0.
    void announceRows(IIndexTranslator* translator);

    std::vector<HierarchyRowEntry> m_visibleRows;
    IIndexTranslator* m_translator = nullptr;
    CAddRemoveTranslator m_addRemoveTranslator;
    CVectorTranslator m_vectorTranslator;
};

extern template class CBaseHierarchicalModel<zindelgrid_61::IGridModel, void*>;

} // namespace zindelfrw_61
