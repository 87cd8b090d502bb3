// The pane helpers' common texts: keys that start with "%" ("%SelectAllMenuItem",
// "%SelectedInfoText", "%Result 1"), looked up in the common catalog "vantri". The grid models
// and sub-panes call it for menu labels, footer texts and caption parts; any thread may call it.
#pragma once

#include <string>

#include "sova/catalog.h"

namespace vantri_1_4 {

// The text of the key with the arguments put in place of "%1", "%2" and "%3"; the key itself when
// the catalog or the text is missing. The narrow form takes the key as UTF-8.
std::wstring getCommonMessage(const std::string& key, const SOVA_2_9::variant& first = SOVA_2_9::variant(),
                              const SOVA_2_9::variant& second = SOVA_2_9::variant(),
                              const SOVA_2_9::variant& third = SOVA_2_9::variant());
std::wstring getCommonMessage(const std::wstring& key, const SOVA_2_9::variant& first = SOVA_2_9::variant(),
                              const SOVA_2_9::variant& second = SOVA_2_9::variant(),
                              const SOVA_2_9::variant& third = SOVA_2_9::variant());

} // namespace vantri_1_4
