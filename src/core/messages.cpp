/*
 * Looks up module texts in the "brisel" catalog and puts one argument in place of "%1", falling
 * back to the key itself.
 */
#include "core/messages.h"

#include "stavro/stavro.h"

namespace brisel_2_9 {

const SOVA_2_9::catalog_t* getModuleCatalog()
{
    return stavro::getMessageCatalog(L"brisel");
}

std::wstring getMessage(const std::wstring& key, const SOVA_2_9::variant& argument)
{
    const SOVA_2_9::catalog_t* catalog = getModuleCatalog();
    // A missing or nil catalog and a key with no text both return the key unchanged.
    if (!catalog || catalog->isNil())
        return key;
    const SOVA_2_9::message_t message = catalog->message(key);
    if (message.size() == 0)
        return key;
    return message.as_ustring(SOVA_2_9::varg_list{SOVA_2_9::argument(L"%1", argument)});
}

std::wstring getMessage(const wchar_t* key, const SOVA_2_9::variant& argument)
{
    // A null key is looked up as empty text.
    return getMessage(std::wstring(key ? key : L""), argument);
}

} // namespace brisel_2_9
