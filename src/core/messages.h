// The module's texts: every user-visible word is a key of the module catalog "brisel". A key
// without a text (or a missing catalog) shows as the key itself.
#pragma once

#include <string>

#include "sova/catalog.h"

namespace brisel_2_9 {

// The text of the key with the argument put in place of "%1".
std::wstring getMessage(const wchar_t* key, const SOVA_2_9::variant& argument = SOVA_2_9::variant());
std::wstring getMessage(const std::wstring& key, const SOVA_2_9::variant& argument = SOVA_2_9::variant());

// The module catalog as the configuration manager has it now (the nil catalog when it has none).
const SOVA_2_9::catalog_t* getModuleCatalog();

} // namespace brisel_2_9
