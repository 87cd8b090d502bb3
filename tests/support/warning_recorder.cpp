#include "support/warning_recorder.h"

#include <wx/app.h>

namespace brisel_test {
namespace {

int g_warnings = 0;
mirelle_1_0::Warning g_lastWarning;
wxWindow* g_lastParent = nullptr;

int recordWarning(wxWindow* parent, const mirelle_1_0::Warning& warning)
{
    ++g_warnings;
    g_lastWarning = warning;
    g_lastParent = parent;
    return wxID_OK;
}

} // namespace

WarningRecorder::WarningRecorder() : m_previous(mirelle_1_0::setWarningShower(&recordWarning))
{
    g_warnings = 0;
    g_lastWarning = {};
    g_lastParent = nullptr;
}

WarningRecorder::~WarningRecorder()
{
    // A warning still waiting in the event queue must not reach the real modal window.
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    mirelle_1_0::setWarningShower(m_previous);
}

int WarningRecorder::count()
{
    return g_warnings;
}

const mirelle_1_0::Warning& WarningRecorder::last()
{
    return g_lastWarning;
}

wxWindow* WarningRecorder::lastParent()
{
    return g_lastParent;
}

} // namespace brisel_test
