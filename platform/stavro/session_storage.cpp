#include "stavro/session_storage.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sova/strings.h"

namespace stavro {

using olmix2::sptr_t;
using olmix2::variant_bag_t;
using olmix2::variant_t;

variant_t PropertyStorage::getValue(const std::wstring& key, const variant_t& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    return it == m_values.end() ? defaultValue : it->second;
}

variant_bag_t PropertyStorage::getBag(const std::wstring& key, const variant_bag_t& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_bags.find(key);
    return it == m_bags.end() ? defaultValue : it->second;
}

void PropertyStorage::setValue(const std::wstring& key, const variant_t& value)
{
    std::lock_guard lock(m_mutex);
    m_values[key] = value;
}

void PropertyStorage::setBag(const std::wstring& key, const variant_bag_t& bag)
{
    std::lock_guard lock(m_mutex);
    m_bags[key] = bag;
}

sptr_t<IPropertyStorage> SessionStorage::getStorage(const std::wstring& name)
{
    std::lock_guard lock(m_mutex);
    auto it = m_storages.find(name);
    return it == m_storages.end() ? sptr_t<IPropertyStorage>() : sptr_t<IPropertyStorage>(it->second);
}

sptr_t<IPropertyStorage> SessionStorage::getStateStorage(const std::wstring& viewpointName)
{
    std::lock_guard lock(m_mutex);
    auto it = m_stateStorages.find(viewpointName);
    return it == m_stateStorages.end() ? sptr_t<IPropertyStorage>() : sptr_t<IPropertyStorage>(it->second);
}

sptr_t<PropertyStorage> SessionStorage::storage(const std::wstring& name)
{
    std::lock_guard lock(m_mutex);
    auto& slot = m_storages[name];
    if (!slot)
        slot = new PropertyStorage;
    return slot;
}

sptr_t<PropertyStorage> SessionStorage::stateStorage(const std::wstring& viewpointName)
{
    std::lock_guard lock(m_mutex);
    auto& slot = m_stateStorages[viewpointName];
    if (!slot)
        slot = new PropertyStorage;
    return slot;
}

namespace {

std::wstring trim(const std::wstring& s)
{
    const auto first = s.find_first_not_of(L" \t\r");
    if (first == std::wstring::npos)
        return std::wstring();
    return s.substr(first, s.find_last_not_of(L" \t\r") - first + 1);
}

bool fail(std::wstring* error, int line, const std::wstring& what)
{
    if (error)
        *error = L"line " + std::to_wstring(line) + L": " + what;
    return false;
}

} // namespace

bool SessionStorage::parse(const std::string& utf8, std::wstring* error)
{
    std::wistringstream in(SOVA_2_9::strings::utf8_to_utf16(utf8));
    std::wstring raw;
    sptr_t<PropertyStorage> current;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        const std::wstring line = trim(raw);
        if (line.empty() || line.front() == L'#')
            continue;
        if (line.front() == L'[') {
            if (line.back() != L']' || line.size() < 3)
                return fail(error, lineNo, L"a section name is written [name]");
            const std::wstring name = line.substr(1, line.size() - 2);
            const std::wstring statePrefix = L"state:";
            current = name.compare(0, statePrefix.size(), statePrefix) == 0
                          ? stateStorage(name.substr(statePrefix.size()))
                          : storage(name);
            continue;
        }
        const auto eq = line.find(L'=');
        if (eq == std::wstring::npos || eq == 0)
            return fail(error, lineNo, L"expected key=value");
        if (!current)
            return fail(error, lineNo, L"a value before the first [section]");
        std::wstring key = trim(line.substr(0, eq));
        const std::wstring value = trim(line.substr(eq + 1));
        std::wstring type;
        if (const auto colon = key.rfind(L':'); colon != std::wstring::npos) {
            type = key.substr(colon + 1);
            key = trim(key.substr(0, colon));
        }
        if (type.empty()) {
            current->setValue(key, variant_t(value));
            continue;
        }
        const std::string number = SOVA_2_9::strings::utf16_to_utf8(value);
        char* end = nullptr;
        errno = 0;
        if (type == L"int") {
            const long long v = std::strtoll(number.c_str(), &end, 10);
            if (number.empty() || *end || errno)
                return fail(error, lineNo, L"not an integer: " + value);
            current->setValue(key, variant_t(v));
        } else if (type == L"double") {
            const double v = std::strtod(number.c_str(), &end);
            if (number.empty() || *end || errno)
                return fail(error, lineNo, L"not a number: " + value);
            current->setValue(key, variant_t(v));
        } else {
            return fail(error, lineNo, L"unknown value type: " + type);
        }
    }
    return true;
}

bool SessionStorage::load(const std::string& path, std::wstring* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = L"cannot read " + SOVA_2_9::strings::utf8_to_utf16(path);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), error);
}

} // namespace stavro
