// Points the product folder somewhere else for one test and restores the build's own on the way out.
#pragma once

#include <filesystem>
#include <string>

#include "stavro/stavro.h"

namespace brisel_test {

class ProductDirGuard {
public:
    explicit ProductDirGuard(const std::wstring& dir) { stavro::setProductDirectory(dir); }
    explicit ProductDirGuard(const std::filesystem::path& dir) : ProductDirGuard(dir.wstring()) {}
    ~ProductDirGuard() { stavro::setProductDirectory(L""); }
    ProductDirGuard(const ProductDirGuard&) = delete;
    ProductDirGuard& operator=(const ProductDirGuard&) = delete;
};

// The build's product folder, where the catalogs and archives are packed.
inline std::filesystem::path builtProductDir()
{
    return std::filesystem::path(stavro::IProductLocations::get()->getProductDirectory());
}

} // namespace brisel_test
