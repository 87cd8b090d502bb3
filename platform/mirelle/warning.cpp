/*
 * Shows a warning whose two texts come from a message catalog, through a shower that can be
 * swapped. The default shower is a modal wxMessageDialog with a warning icon, the application's
 * display name as its caption and the supplement as extended text.
 */
#include "mirelle/warning.h"

#include <atomic>

#include <wx/app.h>
#include <wx/msgdlg.h>

namespace mirelle_1_0 {
namespace {

int showModal(wxWindow* parent, const Warning& warning)
{
    wxMessageDialog dialog(parent, wxString(warning.message),
                           wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(wxMessageBoxCaptionStr),
                           wxOK | wxICON_WARNING | wxCENTRE);
    // An empty supplement adds no extended text.
    if (!warning.supplement.empty())
        dialog.SetExtendedMessage(wxString(warning.supplement));
    return dialog.ShowModal();
}

// Atomic, so that a swap and a show on different threads never see half a pointer.
std::atomic<WarningShower> g_shower{&showModal};

std::wstring text(const SOVA_2_9::catalog_t* catalog, const std::wstring& key, const SOVA_2_9::varg_list& arguments)
{
    const SOVA_2_9::message_t message = catalog ? catalog->message(key) : SOVA_2_9::message_t();
    // With no catalog, or a key the catalog lacks, the key itself is shown.
    if (message.size() == 0)
        return key;
    return message.as_ustring(arguments);
}

} // namespace

WarningShower setWarningShower(WarningShower shower)
{
    // Answers the previous shower; a null one puts the default back.
    return g_shower.exchange(shower ? shower : &showModal);
}

int showWarning(wxWindow* parent, const SOVA_2_9::catalog_t* catalog, const std::wstring& messageKey,
                const std::wstring& supplementKey, const SOVA_2_9::varg_list& messageArguments,
                const SOVA_2_9::varg_list& supplementArguments)
{
    const Warning warning{text(catalog, messageKey, messageArguments),
                          text(catalog, supplementKey, supplementArguments)};
    return g_shower.load()(parent, warning);
}

} // namespace mirelle_1_0
