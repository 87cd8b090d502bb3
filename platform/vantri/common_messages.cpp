/*
 * Looks texts up in the "vantri" catalog and puts the three arguments in place of "%1" to "%3";
 * the narrow overload converts its UTF-8 key and calls the wide one, so both answer alike.
 */
#include "vantri/common_messages.h"

#include "sova/strings.h"
#include "stavro/stavro.h"

namespace vantri_1_4 {

std::wstring getCommonMessage(const std::wstring& key, const SOVA_2_9::variant& first, const SOVA_2_9::variant& second,
                              const SOVA_2_9::variant& third)
{
    const SOVA_2_9::catalog_t* catalog = stavro::getMessageCatalog(L"vantri");
    if (!catalog || catalog->isNil())
        return key;
    const SOVA_2_9::message_t message = catalog->message(key);
    if (message.size() == 0)
        return key;
    // Each argument is bound to its placeholder by name, so a text may use them in any order.
    return message.as_ustring(SOVA_2_9::varg_list{SOVA_2_9::argument(L"%1", first), SOVA_2_9::argument(L"%2", second),
                                                  SOVA_2_9::argument(L"%3", third)});
}

std::wstring getCommonMessage(const std::string& key, const SOVA_2_9::variant& first, const SOVA_2_9::variant& second,
                              const SOVA_2_9::variant& third)
{
    return getCommonMessage(SOVA_2_9::strings::utf8_to_utf16(key), first, second, third);
}

} // namespace vantri_1_4
