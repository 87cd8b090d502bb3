/*
 * Keeps an insertion-ordered list of keyed entries, each holding either a variant value or an
 * object pointer with isObject saying which. Put reuses the entry of an existing key, replaces its
 * contents and answers whether it added one; each getter answers only the kind it asks for.
 */
#include "olmix/variant_bag.h"

namespace olmix2 {

variant_bag_t::entry_t* variant_bag_t::findEntry(const wchar_t* key)
{
    // A linear search in insertion order; a null key matches nothing.
    for (auto& e : m_entries)
        if (key && e.key == key)
            return &e;
    return nullptr;
}

const variant_bag_t::entry_t* variant_bag_t::findEntry(const wchar_t* key) const
{
    // The non-const search changes nothing, so casting away const here is harmless.
    return const_cast<variant_bag_t*>(this)->findEntry(key);
}

variant_bag_t::entry_t& variant_bag_t::slot(const wchar_t* key, bool& isNew)
{
    if (entry_t* e = findEntry(key)) {
        isNew = false;
        return *e;
    }
    isNew = true;
    // A null key is stored as empty text, but a later lookup with a null key still finds no entry.
    m_entries.push_back(entry_t{key ? key : L"", variant_t(), notype_ptr_t(), false});
    return m_entries.back();
}

bool variant_bag_t::put(const wchar_t* key, const variant_t& value)
{
    variant_t copy(value); // a value taken from this bag stays valid while the slot changes
    bool isNew = false;
    entry_t& e = slot(key, isNew);
    e.value = std::move(copy);
    // An entry holds one kind at a time, so the other side is emptied and the flag updated.
    e.object.reset();
    e.isObject = false;
    return isNew;
}

bool variant_bag_t::put(const wchar_t* key, const notype_ptr_t& value)
{
    notype_ptr_t copy(value);
    bool isNew = false;
    entry_t& e = slot(key, isNew);
    e.object = std::move(copy);
    e.value.clear();
    e.isObject = true;
    return isNew;
}

const variant_t* variant_bag_t::find(const wchar_t* key) const
{
    const entry_t* e = findEntry(key);
    // Object entries are invisible to value lookups.
    return (e && !e->isObject) ? &e->value : nullptr;
}

bool variant_bag_t::get(const wchar_t* key, variant_t& value) const
{
    if (const variant_t* v = find(key)) {
        value = *v;
        return true;
    }
    return false;
}

bool variant_bag_t::get(const wchar_t* key, notype_ptr_t& value) const
{
    const entry_t* e = findEntry(key);
    if (!e || !e->isObject)
        return false;
    value = e->object;
    return true;
}

std::wstring variant_bag_t::getText(const wchar_t* key, const std::wstring& fallback) const
{
    const variant_t* v = find(key);
    // Falls back when the key is missing, holds an object or holds an empty variant; other values
    // go through toWString.
    if (!v || v->isEmpty())
        return fallback;
    return v->toWString();
}

bool variant_bag_t::contains(const wchar_t* key) const
{
    return findEntry(key) != nullptr;
}

bool variant_bag_t::remove(const wchar_t* key)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (key && it->key == key) {
            // Stops at the first match; put never makes two entries for the same non-null key.
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace olmix2
