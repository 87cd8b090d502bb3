// How a source path that a user gives names the source files a result records: by the path as
// recorded, or by the parts it ends in. The targets resolve "source:" call-site paths through it;
// the host names the candidates when a path names none or several.
#pragma once

#include <string>
#include <vector>

namespace quor4_2 {

// The parts of a path without its root and the "." and ".." it starts with: what of it the end of
// a recorded path can hold ("../src/a.c" gives "src", "a.c").
std::vector<std::string> sourcePathTail(const std::wstring& path);

// Whether the recorded path (in its lexically normal form) ends in all the parts of tail; false
// for an empty tail.
bool endsInTail(const std::wstring& recordedPath, const std::vector<std::string>& tail);

} // namespace quor4_2
