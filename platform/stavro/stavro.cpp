#include "stavro/stavro.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "olmix/environ.h"
#include "sova/strings.h"

namespace stavro {
namespace {

using SOVA_2_9::catalog_t;
namespace str = SOVA_2_9::strings;

std::wstring libraryDirectory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libraryDirectory), &info) == 0 || !info.dli_fname)
        return std::wstring();
    std::error_code ec;
    auto path = std::filesystem::absolute(std::filesystem::path(info.dli_fname), ec);
    return str::utf8_to_utf16(path.parent_path().string());
}

struct State {
    std::mutex mutex;
    std::wstring overrideDirectory;
    // Catalogs stay loaded for the life of the process: callers keep the pointers.
    std::map<std::wstring, std::unique_ptr<catalog_t>> catalogs;
};

State& state()
{
    static State s;
    return s;
}

class ProductLocations final : public IProductLocations {
public:
    std::wstring getProductDirectory() const override
    {
        {
            std::lock_guard lock(state().mutex);
            if (!state().overrideDirectory.empty())
                return state().overrideDirectory;
        }
        static const std::wstring dir = libraryDirectory();
        return dir;
    }
};

class ConfigDescriptorRegistry final : public IConfigDescriptorRegistry {
public:
    std::wstring getMessageCatalogName(config_type_t type) const override
    {
        return type == 2 ? L"metrics" : std::wstring();
    }
};

std::unique_ptr<catalog_t> loadCatalog(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    auto catalog = std::make_unique<catalog_t>();
    if (!catalog->parse(text.str()))
        return nullptr;
    return catalog;
}

} // namespace

const IProductLocations* IProductLocations::get()
{
    static const ProductLocations locations;
    return &locations;
}

std::wstring setProductDirectory(const std::wstring& directory)
{
    const std::wstring before = IProductLocations::get()->getProductDirectory();
    std::lock_guard lock(state().mutex);
    state().overrideDirectory = directory;
    return before;
}

const SOVA_2_9::catalog_t* getMessageCatalog(const std::wstring& name)
{
    if (name.empty() || name.find_first_of(L"/\\") != std::wstring::npos || name == L"." || name == L"..")
        return catalog_t::nil();
    const std::wstring dir = IProductLocations::get()->getProductDirectory();
    const std::wstring cacheKey = dir + L'\n' + name;
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.catalogs.find(cacheKey);
    if (it == s.catalogs.end()) {
        const std::filesystem::path file =
            std::filesystem::path(str::utf16_to_utf8(dir)) / "catalogs" / (str::utf16_to_utf8(name) + ".cat");
        it = s.catalogs.emplace(cacheKey, loadCatalog(file)).first;
    }
    return it->second ? it->second.get() : catalog_t::nil();
}

const IConfigDescriptorRegistry* IConfigDescriptorRegistry::get()
{
    static const ConfigDescriptorRegistry registry;
    return &registry;
}

SuiteEnvVariable::SuiteEnvVariable(const std::wstring& name) : m_value(olmix2::get_environ_value(name)) {}

} // namespace stavro
