#include "olmix/type_registry.h"

#include <map>
#include <mutex>

namespace olmix2 {
namespace {

struct Registration {
    std::wstring name;
    unsigned count = 0;
};

struct Registry {
    std::mutex mutex;
    std::map<unsigned, Registration> byId;
    std::map<std::wstring, unsigned> byName;
    unsigned nextId = 1;
};

// Built on first use, so that registrations made by other libraries' static initialisers work
// whatever order the loader runs them in; never destroyed, so late deregistrations find it.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

} // namespace

unsigned register_type(const wchar_t* name, bool /*dyncreate*/)
{
    if (!name)
        return 0;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    if (it != r.byName.end()) {
        ++r.byId[it->second].count;
        return it->second;
    }
    const unsigned id = r.nextId++;
    r.byName.emplace(name, id);
    r.byId.emplace(id, Registration{name, 1});
    return id;
}

bool deregister_dyncreate_type(unsigned id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byId.find(id);
    if (it == r.byId.end())
        return false;
    if (--it->second.count == 0) {
        r.byName.erase(it->second.name);
        r.byId.erase(it);
    }
    return true;
}

unsigned find_type(const wchar_t* name)
{
    if (!name)
        return 0;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? 0 : it->second;
}

std::wstring type_name(unsigned id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byId.find(id);
    return it == r.byId.end() ? std::wstring() : it->second.name;
}

} // namespace olmix2
