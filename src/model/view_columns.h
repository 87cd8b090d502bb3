// The two own columns a view adds beside the metric columns (source text and line number, or
// instruction and address): ModelSource and ModelAssembly insert them into the installed column
// set and read their captions from the module catalog, the column's name being the catalog key.
#pragma once

#include <string>

#include "vantri/column_hierarchy.h"

namespace brisel_2_9 {

// Appends the text column (header type text) and then the number column (header type integer),
// each named and captioned by its key, and finds both again by name after the indexes are
// renumbered; a name borne by several columns answers the last of them, a missing one -1.
void addViewColumnPair(vantri_1_4::ColumnHierarchy& columns, const std::wstring& textKey, const std::wstring& numberKey,
                       int& textColumn, int& numberColumn);

// The caption of a view's own column: the module catalog's text for the column's caption (its
// key), the key itself when the catalog has none.
std::wstring viewColumnCaption(const vantri_1_4::ColumnHierarchy& columns, int column);

} // namespace brisel_2_9
