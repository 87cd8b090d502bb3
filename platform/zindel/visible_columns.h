// The columns a header tree shows, in display order: the grid control lays its columns out from
// this list and the clipboard copy writes the same columns. Items of kind KIND_COLUMN or
// KIND_FOLDED with a model column are columns; the root and KIND_GROUP items stand for their
// children.
#pragma once

#include <vector>

#include "zindel/header_vis_item.h"

namespace zindelgrid_61 {

// Appends the column items under item (item itself when it is one) to items; null adds nothing.
void collectVisibleItems(const IHeaderVisItem* item, std::vector<const IHeaderVisItem*>& items);

} // namespace zindelgrid_61
