// Property bag with wide-text keys: provider properties, a manager's additional parameters and
// saved grid state. Entries keep their insertion order; putting an existing key replaces its
// value in place.
#pragma once

#include "olmix/notype_ptr.h"
#include "olmix/variant.h"

#include <functional>
#include <string>
#include <vector>

namespace olmix2 {

class variant_bag_t {
public:
    struct entry_t {
        std::wstring key;
        variant_t value;     // empty when the entry holds a typed pointer
        notype_ptr_t object; // set only when the entry holds a typed pointer
        bool isObject = false;
    };

    // Stores a copy of the value; answers true when the key was new.
    bool put(const wchar_t* key, const variant_t& value);
    bool put(const wchar_t* key, const notype_ptr_t& value);
    template <class T> bool put(const wchar_t* key, const T& value) { return put(key, variant_t(value)); }

    // Null when the key is missing or holds a typed pointer.
    const variant_t* find(const wchar_t* key) const;
    bool get(const wchar_t* key, variant_t& value) const;
    bool get(const wchar_t* key, notype_ptr_t& value) const;
    // The entry's text (strings, or numbers written out); the fallback when there is none.
    std::wstring getText(const wchar_t* key, const std::wstring& fallback = std::wstring()) const;

    bool contains(const wchar_t* key) const;
    bool remove(const wchar_t* key);
    void clear() { m_entries.clear(); }
    std::size_t size() const noexcept { return m_entries.size(); }
    bool empty() const noexcept { return m_entries.empty(); }
    const std::vector<entry_t>& entries() const noexcept { return m_entries; }

private:
    entry_t* findEntry(const wchar_t* key);
    const entry_t* findEntry(const wchar_t* key) const;
    entry_t& slot(const wchar_t* key, bool& isNew);

    std::vector<entry_t> m_entries;
};

} // namespace olmix2
