// The start of a text that the provider holds, for a reader that shows no more than its first
// characters (a grid cell): read from the provider's UTF-8 without converting the rest of a text
// that may be megabytes long.
#pragma once

#include <cstddef>
#include <string>

#include "quor/record_set.h"

namespace quor4_2 {

// Puts into text the start of what field->getValue(record).wide() holds: its first maxChars
// characters, or all of it when it is shorter (a text that is not valid UTF-8 may give up to
// 4 × maxChars, each byte that the conversion cannot read being a character). False, putting
// nothing, where the field is not a text column that the provider made (a field of variants,
// of another record set): read its getValue then.
bool readTextStart(const IField* field, std::size_t record, std::size_t maxChars, std::wstring& text);

} // namespace quor4_2
