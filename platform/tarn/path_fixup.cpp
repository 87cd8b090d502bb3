#include "tarn/path_fixup.h"

namespace tarn_1_18 {

namespace {

bool isSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

// The prefix without trailing separators, except that a root ("/", "\") stays itself.
std::size_t significantLength(const std::wstring& prefix)
{
    std::size_t n = prefix.size();
    while (n > 1 && isSeparator(prefix[n - 1]))
        --n;
    return n;
}

// Length of path that the prefix covers when it matches whole components; 0 when it does not.
std::size_t matchLength(const std::wstring& prefix, const std::wstring& path)
{
    const std::size_t n = significantLength(prefix);
    if (n == 0 || path.size() < n)
        return 0;
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t a = prefix[i];
        const wchar_t b = path[i];
        if (a != b && !(isSeparator(a) && isSeparator(b)))
            return 0;
    }
    if (path.size() == n || isSeparator(path[n]) || isSeparator(path[n - 1]))
        return n;
    return 0;
}

} // namespace

bool tn_path_fixup::mapping::add(const std::wstring& from, const std::wstring& to)
{
    if (from.empty())
        return false;
    m_entries[from] = to;
    return true;
}

bool tn_path_fixup::mapping::remove(const std::wstring& from)
{
    return m_entries.erase(from) != 0;
}

std::wstring tn_path_fixup::mapping::apply(const std::wstring& path) const
{
    const std::pair<const std::wstring, std::wstring>* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& entry : m_entries) {
        const std::size_t length = matchLength(entry.first, path);
        if (length > bestLength) {
            best = &entry;
            bestLength = length;
        }
    }
    if (!best)
        return path;

    const std::wstring& to = best->second;
    const bool backslashes = to.find(L'\\') != std::wstring::npos && to.find(L'/') == std::wstring::npos;
    const wchar_t separator = backslashes ? L'\\' : L'/';
    // A root prefix ends in its separator; the rest keeps that separator so that it stays a path.
    const std::size_t restStart = isSeparator(path[bestLength - 1]) ? bestLength - 1 : bestLength;
    std::wstring rest = path.substr(restStart);
    for (wchar_t& c : rest)
        if (isSeparator(c))
            c = separator;
    std::wstring fixed = to;
    if (!fixed.empty() && isSeparator(fixed.back()) && !rest.empty() && isSeparator(rest.front()))
        fixed.pop_back();
    return fixed + rest;
}

bool tn_path_fixup::initialize(const tnb_1_18::Database* database, const mapping& pathMapping,
                               const tnb_1_18::string& path)
{
    m_ready = false;
    m_fixed.clear();
    if (!database)
        return false;
    m_fixed = pathMapping.apply(path);
    m_ready = true;
    return true;
}

bool tn_path_fixup::get_fixup_path(tnb_1_18::string& out) const
{
    if (!m_ready)
        return false;
    out = m_fixed;
    return true;
}

} // namespace tarn_1_18
