// The host's session storage: named property storages (key -> value) and, per viewpoint, a state
// storage. Storages are read on the service thread while the GUI thread may write them, so every
// access takes the storage's own lock. A session can be loaded from a small text file (the demo
// host's settings).
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "olmix/ref_counter.h"
#include "olmix/sptr.h"
#include "olmix/variant.h"
#include "olmix/variant_bag.h"

namespace stavro {

class IPropertyStorage : public olmix2::object_interface_t {
public:
    // The value stored under the key, or the default when there is none.
    virtual olmix2::variant_t getValue(const std::wstring& key, const olmix2::variant_t& defaultValue) const = 0;
    virtual olmix2::variant_bag_t getBag(const std::wstring& key, const olmix2::variant_bag_t& defaultValue) const = 0;
};

class ISessionStorageAccessor : public olmix2::object_interface_t {
public:
    // Null when the session has no storage of that name.
    virtual olmix2::sptr_t<IPropertyStorage> getStorage(const std::wstring& name) = 0;
    // The state storage of a viewpoint; null when there is none.
    virtual olmix2::sptr_t<IPropertyStorage> getStateStorage(const std::wstring& viewpointName) = 0;
};

// An in-memory property storage.
class PropertyStorage : public olmix2::ref_counter_t<IPropertyStorage> {
public:
    olmix2::variant_t getValue(const std::wstring& key, const olmix2::variant_t& defaultValue) const override;
    olmix2::variant_bag_t getBag(const std::wstring& key, const olmix2::variant_bag_t& defaultValue) const override;

    void setValue(const std::wstring& key, const olmix2::variant_t& value);
    void setBag(const std::wstring& key, const olmix2::variant_bag_t& bag);

private:
    mutable std::mutex m_mutex;
    std::map<std::wstring, olmix2::variant_t> m_values;
    std::map<std::wstring, olmix2::variant_bag_t> m_bags;
};

// An in-memory session.
class SessionStorage : public olmix2::ref_counter_t<ISessionStorageAccessor> {
public:
    olmix2::sptr_t<IPropertyStorage> getStorage(const std::wstring& name) override;
    olmix2::sptr_t<IPropertyStorage> getStateStorage(const std::wstring& viewpointName) override;

    // The named storage, created when missing.
    olmix2::sptr_t<PropertyStorage> storage(const std::wstring& name);
    olmix2::sptr_t<PropertyStorage> stateStorage(const std::wstring& viewpointName);

    // Reads a session file (UTF-8): "[name]" starts a storage, "[state:viewpoint]" a viewpoint's
    // state storage; "key=text" stores wide text, "key:int=N" a signed and "key:double=X" a
    // floating value; blank lines and lines starting with '#' are skipped, and so is a leading
    // byte-order mark. Only a regular file of at most 1 MiB is read. Answers false with a message
    // naming the line on a malformed line, or saying why the file cannot be read; storages read
    // before the bad line stay.
    bool load(const std::string& path, std::wstring* error = nullptr);
    bool parse(const std::string& utf8, std::wstring* error = nullptr);

private:
    std::mutex m_mutex;
    std::map<std::wstring, olmix2::sptr_t<PropertyStorage>> m_storages;
    std::map<std::wstring, olmix2::sptr_t<PropertyStorage>> m_stateStorages;
};

} // namespace stavro
