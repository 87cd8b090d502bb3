// The modal warning window of the common dialogs: a message and a supplementary message looked up
// in a message catalog, shown with an OK button. The source view warns with it when the code has
// no line information. How the window is shown can be replaced, so that no test waits on it.
#pragma once

#include <string>

#include "sova/catalog.h"

class wxWindow;

namespace mirelle_1_0 {

// The texts of one warning, formatted.
struct Warning {
    std::wstring message;
    std::wstring supplement;
};

// Shows the warning modally over the parent (null: none) and answers the id of the button that
// closed it.
using WarningShower = int (*)(wxWindow* parent, const Warning& warning);

// Replaces how warnings are shown; null restores the modal window. Answers the one replaced.
WarningShower setWarningShower(WarningShower shower);

// GUI thread. Looks both keys up in the catalog (a key without a text, or a null catalog, shows the
// key itself), puts the arguments in place and shows the warning.
int showWarning(wxWindow* parent, const SOVA_2_9::catalog_t* catalog, const std::wstring& messageKey,
                const std::wstring& supplementKey, const SOVA_2_9::varg_list& messageArguments = {},
                const SOVA_2_9::varg_list& supplementArguments = {});

} // namespace mirelle_1_0
