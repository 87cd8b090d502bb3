/*
 * Splits source paths into normalized components, then checks whether a recorded path ends in the
 * components of another.
 */
#include "quor/source_paths.h"

#include <algorithm>
#include <filesystem>

#include "sova/strings.h"

namespace quor4_2 {

namespace fs = std::filesystem;

std::vector<std::string> sourcePathTail(const std::wstring& path)
{
    // Through UTF-8: the wide forms of std::filesystem convert by the C locale.
    std::vector<std::string> parts;
    // The root is dropped and leading "." or ".." parts skipped, so "../src/./a.c" gives "src",
    // "a.c".
    for (const fs::path& part : fs::path(SOVA_2_9::strings::utf16_to_utf8(path)).lexically_normal().relative_path())
        if (!part.empty() && !(parts.empty() && (part == "." || part == "..")))
            parts.push_back(part.string());
    return parts;
}

bool endsInTail(const std::wstring& recordedPath, const std::vector<std::string>& tail)
{
    // An empty tail matches nothing rather than everything.
    if (tail.empty())
        return false;
    const std::vector<std::string> recorded = sourcePathTail(recordedPath);
    if (recorded.size() < tail.size())
        return false;
    // Compares from the last part backwards: tail "src", "a.c" matches "/x/src/a.c", not
    // "/x/lib/a.c".
    return std::equal(tail.rbegin(), tail.rend(), recorded.rbegin());
}

} // namespace quor4_2
