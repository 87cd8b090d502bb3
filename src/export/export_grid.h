// Exporting a grid: walks the visible columns of a grid's header tree and the rows of its model
// into an export writer (CSV or HTML). The tabular sub-pane's export commands call exportGrid with
// their model's row window and the two header lines, then save the writer's stream.
#pragma once

#include <string>
#include <vector>

#include "export/writer.h"
#include "zindel/grid_model.h"
#include "zindel/header_vis_item.h"
#include "zindel/selection.h"

namespace brisel_2_9 {

// Appends the model column of every column item under item, in tree order. A column item is one of
// kind KIND_COLUMN or KIND_FOLDED with a column other than -1 (its children are not visited); any
// other item is a group whose children are walked. The root of a header is such a group. A null
// item adds nothing.
void collectVisibleColumns(const zindelgrid_61::IHeaderVisItem* item, std::vector<int>& columns);

// Sends one document to writer: an empty title, line1, line2 and an empty third text line, the
// captions of the visible columns of headerRoot, then one row of cell texts per exported row, in
// the order of the columns. The rows are the selection's, in the order it yields them, when
// selection is not null; otherwise rows first .. first + count - 1, where first -1 or count 0 means
// every row. Either way only rows the model has are written: a range reaching outside the model
// is cut to it, and a selected row the model does not have is skipped. Does nothing without a
// writer or a model.
void exportGrid(sptr_t<Writer> writer, const zindelgrid_61::IGridModel* model,
                const zindelgrid_61::IHeaderVisItem* headerRoot, const zindelgrid_61::ISelection* selection, int first,
                int count, const std::wstring& line1, const std::wstring& line2);

} // namespace brisel_2_9
