// Path fix-up of the analysis engine: rewrites a path recorded in a result (a source or binary
// file, the call-site data path) for the machine that shows the result, by a mapping of old path
// prefixes to new ones. The configuration resolves its call-site path with it, and the viewpoint
// parser and the file finder share the host's mapping.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "tarn/records.h"

namespace tnb_1_18 {
class Database;
}

namespace tarn_1_18 {

class tn_path_fixup {
public:
    // Old path prefix -> new prefix. A value: copies are independent, and two mappings are equal
    // when they hold the same entries.
    class mapping {
    public:
        // Adds or replaces an entry; an empty prefix is refused (it would match every path).
        bool add(const std::wstring& from, const std::wstring& to);
        bool remove(const std::wstring& from);
        void clear() noexcept { m_entries.clear(); }
        bool empty() const noexcept { return m_entries.empty(); }
        std::size_t size() const noexcept { return m_entries.size(); }
        const std::map<std::wstring, std::wstring>& entries() const noexcept { return m_entries; }

        // The entry with the longest prefix that matches whole path components replaces that
        // prefix; "/" and "\" count as the same separator, and the rest of the path takes the
        // separator of the replacement. A path that no prefix matches comes back unchanged.
        std::wstring apply(const std::wstring& path) const;

        bool operator==(const mapping&) const = default;

    private:
        std::map<std::wstring, std::wstring> m_entries;
    };

    // Prepares the fix-up of one path for a result; false without a result database.
    bool initialize(const tnb_1_18::Database* database, const mapping& pathMapping, const tnb_1_18::string& path);
    // The fixed path; false when initialize has not succeeded.
    bool get_fixup_path(tnb_1_18::string& out) const;

private:
    bool m_ready = false;
    tnb_1_18::string m_fixed;
};

} // namespace tarn_1_18
