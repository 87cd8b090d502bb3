/*
 * Parses file names by splitting on either separator, folds a name into an absolute canonical form
 * against the current directory, and derives its directory part and directory components. Two
 * helpers do all the scanning: components splits a name into its non-empty parts, and
 * lastSeparator finds the last separator. canonical, directories and path are built on those two
 * helpers. The directory test converts the wide name to UTF-8 for std::filesystem.
 */
#include "peka/filename.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "sova/strings.h"

namespace PEKA_3_1 {
namespace {

bool isSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

std::filesystem::path toPath(const std::wstring& name)
{
    return std::filesystem::path(SOVA_2_9::strings::utf16_to_utf8(name));
}

// Components of the whole name, empty ones dropped.
std::vector<std::wstring> components(const std::wstring& name)
{
    std::vector<std::wstring> parts;
    std::wstring cur;
    for (wchar_t c : name) {
        if (isSeparator(c)) {
            if (!cur.empty())
                parts.push_back(std::move(cur));
            // A moved-from string is left in an unspecified state, so it is cleared before
            // collecting the next part.
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty())
        parts.push_back(std::move(cur));
    return parts;
}

std::wstring::size_type lastSeparator(const std::wstring& name)
{
    // Scans from the end, so for "a/b\c" the answer is the index of the backslash.
    for (auto i = name.size(); i > 0; --i)
        if (isSeparator(name[i - 1]))
            return i - 1;
    return std::wstring::npos;
}

} // namespace

// The name is stored exactly as given; the format and the flag are ignored.
Filename::Filename(const String& name, Format, bool) : m_name(name) {}

Filename Filename::canonical() const
{
    std::wstring name = m_name.str();
    std::wstring absolute;
    // A name starting with either separator counts as rooted; if the current directory cannot be
    // read, the name is taken from the root.
    if (name.empty() || !isSeparator(name.front())) {
        std::error_code ec;
        const auto cwd = std::filesystem::current_path(ec);
        absolute = ec ? L"" : SOVA_2_9::strings::utf8_to_utf16(cwd.string());
    }
    absolute += L'/';
    absolute += name;

    std::vector<std::wstring> folded;
    // Example: cwd "/home/u" and "a/../b" give "/home/u/b"; a ".." at the root stays at the root.
    for (auto& part : components(absolute)) {
        if (part == L".")
            continue;
        if (part == L"..") {
            if (!folded.empty())
                folded.pop_back();
            continue;
        }
        folded.push_back(std::move(part));
    }
    std::wstring out;
    for (const auto& part : folded)
        out += L'/' + part;
    if (out.empty())
        out = L"/";
    return Filename(String(out));
}

String Filename::drive() const
{
    return String();
}

StringList Filename::directories() const
{
    StringList list;
    const std::wstring& name = m_name.str();
    const auto sep = lastSeparator(name);
    if (sep == std::wstring::npos)
        return list;
    const bool rooted = !name.empty() && isSeparator(name.front());
    bool first = true;
    // Example: "/home/user/f.txt" gives "/home", "/user"; the relative "a/b/f" gives "a", "/b"; a
    // name without a separator gives an empty list.
    for (auto& part : components(name.substr(0, sep))) {
        list.append(String((rooted || !first ? L"/" : L"") + part));
        first = false;
    }
    return list;
}

String Filename::path() const
{
    const std::wstring& name = m_name.str();
    const auto sep = lastSeparator(name);
    if (sep == std::wstring::npos)
        return String();
    // "/f" gives "/", "a/b" gives "a", and "a/" gives "a".
    if (sep == 0)
        return String(name.substr(0, 1));
    return String(name.substr(0, sep));
}

bool isDirectory(const Filename& name)
{
    // An empty name answers false without a filesystem call; errors are caught in ec and also
    // answer false.
    if (!*name.wcharPtr())
        return false;
    std::error_code ec;
    return std::filesystem::is_directory(toPath(name.wcharPtr()), ec);
}

} // namespace PEKA_3_1
