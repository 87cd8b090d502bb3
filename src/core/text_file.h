// Saving produced text (an exported grid) to a file the user chose: UTF-8 without byte-order mark,
// every line feed stored as CR LF. A file that cannot be opened is reported to the user with the
// "saveFileError" text, a write, flush, close or rename that fails with the "saveFileReasonError"
// text and the system's reason; the file that was there before is kept in either case. A symbolic
// link is saved through: its target gets the text.
#pragma once

#include <functional>
#include <sstream>
#include <string>

namespace brisel_2_9 {

// Answers true when the whole text was stored. A stream marked failed (it ran out of memory while
// the text was built) holds a cut text: it is reported and not stored.
bool saveTextFile(const wchar_t* path, const std::wostringstream& text);

// Writes bytes to an open file as ::write does; tests install one that fails part-way, as a full
// disk would. Null restores ::write; answers the function in use before.
using SaveWriteFunction = long (*)(int fd, const void* data, unsigned long size);
SaveWriteFunction setSaveWriteFunction(SaveWriteFunction function);

// Shows a failure to the user; by default a modal message box. Tests install their own.
using SaveErrorReporter = std::function<void(const std::wstring& message)>;
// An empty function restores the message box; answers the reporter in use before.
SaveErrorReporter setSaveErrorReporter(SaveErrorReporter reporter);

} // namespace brisel_2_9
