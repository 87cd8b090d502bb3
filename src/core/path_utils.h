// Taking paths apart for pane titles and the file search. Both '/' and '\' separate file names,
// since paths recorded in a result may come from Windows.
#pragma once

#include <string>
#include <vector>

namespace brisel_2_9 {

// The text after the last separator; the whole path when it has none.
std::wstring getFileName(const std::wstring& path);
// The path itself when it names a directory, else its directory part when that names one,
// else empty text.
std::wstring getDirectory(const std::wstring& path);
// Appends the directories that contain the path, deepest first (the list is not cleared).
void getDirectoryChain(const std::wstring& path, std::vector<std::wstring>& chain);

} // namespace brisel_2_9
