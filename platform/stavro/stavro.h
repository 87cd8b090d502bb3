// Configuration-manager services the module uses: the product location, message catalogs by name
// and by configuration type, and the suite environment.
#pragma once

#include <string>

#include "sova/catalog.h"

namespace stavro {

// Where the product is installed: the folder holding the libraries, "brisel.dat" and the
// "catalogs" folder. In the build tree that is the build's product folder.
class IProductLocations {
public:
    virtual ~IProductLocations() = default;
    virtual std::wstring getProductDirectory() const = 0;

    // The service in use: the folder of this library unless a test or host replaced it.
    static const IProductLocations* get();
};

// Replaces the product folder; empty text restores the default. Answers the folder in use before.
std::wstring setProductDirectory(const std::wstring& directory);

// The catalog "<product>/catalogs/<name>.cat", loaded once per product folder and kept for the life
// of the process (callers hold the pointer); the nil catalog when there is no such file or it
// cannot be parsed.
const SOVA_2_9::catalog_t* getMessageCatalog(const std::wstring& name);

using config_type_t = int;

// Names the catalog that holds the texts of a configuration type (type 2: metric captions).
class IConfigDescriptorRegistry {
public:
    virtual ~IConfigDescriptorRegistry() = default;
    // Empty text for a type that has no catalog.
    virtual std::wstring getMessageCatalogName(config_type_t type) const = 0;
    static const IConfigDescriptorRegistry* get();
};

// A variable of the suite environment (read through the replaceable environment lookup).
class SuiteEnvVariable {
public:
    explicit SuiteEnvVariable(const std::wstring& name);
    const std::wstring& value() const noexcept { return m_value; }
    bool empty() const noexcept { return m_value.empty(); }

private:
    std::wstring m_value;
};

} // namespace stavro
