// Which characters the export writers drop from a text: the control characters, decided the same
// way whatever locale the process runs in.
#pragma once

namespace brisel_2_9 {

// The set is what the C library's iswcntrl reports under a UTF-8 locale: C0, DEL, C1 and the two
// Unicode line breaks. Asking iswcntrl itself would keep C1 and U+2028 in the "C" locale and drop
// them under another, so one grid could export to two different files.
inline bool isExportControlChar(wchar_t c) noexcept
{
    const unsigned long code = static_cast<unsigned long>(c);
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029;
}

} // namespace brisel_2_9
