// The kit's clipboard copy: the selected rows of a grid's visible columns as text, tab between the
// cells and one line per row, handed to the clipboard sink. The sink is the system clipboard
// (wxTheClipboard) unless replaced, which tests do to see the text without touching the desktop.
// The tabular sub-pane's copy command calls CopyToClipboard. GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "zindel/grid_model.h"
#include "zindel/header_vis_item.h"
#include "zindel/selection.h"

namespace zindelgrid_61 {

// Receives the text; answers whether it was stored.
using ClipboardSink = std::function<bool(const std::wstring& text)>;

// Installs sink (empty: the system clipboard again) and answers the one installed before.
ClipboardSink SetClipboardSink(ClipboardSink sink);

// The copied text: for every selected row (ascending, rows past the model's end left out) the
// texts of the columns under headerRoot, tab-separated, each line ended by a line feed.
std::wstring FormatSelectedRows(const IGridModel& model, const IHeaderVisItem& headerRoot, const ISelection& selection);

// Formats the selected rows and hands the text to the sink. With no model, no header, or no row
// selected it leaves the clipboard alone and answers false.
bool CopyToClipboard(const IGridModel* model, const IHeaderVisItem* headerRoot, const ISelection& selection);

} // namespace zindelgrid_61
