// The row side of a grid model: visible rows with their states and levels, expansion, and the
// rows-changed signal. The grid control and the export read rows through it; subscribers of
// m_rowsChanged read the model during the emission and move their row references with
// TranslateIndex.
#pragma once

#include "olmix/signal.h"
#include "zindel/hierarchy_records.h"
#include "zindel/index_translator.h"

namespace zindelfrw_61 {

class IHierarchicalModel : public IIndexTranslator {
public:
    // The rows changed (expansion, collapse, a sort, a refill, a refresh the model asks for).
    olmix2::signal_t<> m_rowsChanged;

    virtual int GetRowCount() const = 0;
    // ROW_LEAF for a row outside 0 .. count - 1.
    virtual RowState GetRowState(int row) const = 0;
    // 0 for a row outside 0 .. count - 1.
    virtual int GetRowLevel(int row) const = 0;
    // Expands or collapses the row and announces the change; a row outside the rows does nothing.
    virtual void ExpandRow(int row, bool expand) = 0;
};

} // namespace zindelfrw_61
