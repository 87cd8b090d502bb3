// UTF-8 conversion for every boundary of the system (files, catalogs, the debug log, SQLite).
// Wide text is UTF-32 on Linux; surrogate pairs that arrive in wide text (paths written on
// Windows) are joined, and anything that is not a valid code point becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace SOVA_2_9::strings {

using ustring16 = std::wstring;

// Converts the whole text, embedded U+0000 included.
std::string utf16_to_utf8(std::wstring_view text);
std::wstring utf8_to_utf16(std::string_view text);
// Whether the text is UTF-8 that utf8_to_utf16 takes as it is, with no byte replaced: for a
// reader that keeps valid text as it comes and only sends the rest through the conversion.
bool is_valid_utf8(std::string_view text);

} // namespace SOVA_2_9::strings
