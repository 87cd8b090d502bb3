// The grid interface proper: columns, captions and cell texts over the hierarchical rows, and the
// model-changed signal. The grid control shows a model through it, the export and the clipboard
// copy read it. Column indexes are model columns, never header positions; row -1 is the footer row
// for the models that have one.
#pragma once

#include <string>

#include "olmix/signal.h"
#include "zindel/hierarchical_model_interface.h"
#include "zindel/label_layout.h"

namespace zindelgrid_61 {

class IGridModel : public zindelfrw_61::IHierarchicalModel {
public:
    // The columns changed (their number, captions or order): the grid rebuilds its columns.
    olmix2::signal_t<> m_gridChanged;

    virtual int GetColumnCount() const = 0;
    virtual std::wstring GetColumnCaption(int column) const = 0;
    virtual std::wstring GetColumnTooltip(int column) const = 0;
    // An image index, -1 for none.
    virtual int GetColumnImage(int column) const = 0;
    // A zindel_61::alignment_t code.
    virtual int GetColumnAlignment(int column) const = 0;
    virtual std::wstring GetCellText(int row, int column) const = 0;
    // An image index, -1 for none.
    virtual int GetCellImage(int row, int column) const = 0;
    virtual int GetCellAlignment(int row, int column) const = 0;
    // Sorts the rows by the column and announces the new order (m_rowsChanged, with the order's
    // translator current during the emission).
    virtual void SortByColumn(int column, bool ascending) = 0;
};

// The cell text as a cell lays it out, measures and draws it, offered by a model whose texts can be
// very long, so that it is given without reading them whole. An interface of its own, which the grid
// asks its model for: IGridModel's table keeps the operations its implementers and callers count on.
class IShownCellText {
public:
    virtual ~IShownCellText();
    virtual std::wstring GetShownCellText(int row, int column) const = 0;
};

// What a cell of the model shows: the model's own shown text when it offers one, else
// zindelfrw_61::ShownText of GetCellText.
inline std::wstring ShownCellText(const IGridModel& model, int row, int column)
{
    if (const auto* shown = dynamic_cast<const IShownCellText*>(&model))
        return shown->GetShownCellText(row, column);
    return zindelfrw_61::ShownText(model.GetCellText(row, column));
}

} // namespace zindelgrid_61
