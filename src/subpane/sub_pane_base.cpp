#include "subpane/sub_pane_base.h"

#include <utility>

#include "configuration/configuration.h"
#include "subpane/sub_pane_visitor.h"

namespace brisel_2_9 {

SubPaneBase::SubPaneBase(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME, wxASCII_STR(wxPanelNameStr))
{
}

// Defined here, where ConfigurationBase is complete, so that releasing it compiles.
SubPaneBase::~SubPaneBase() = default;

bool SubPaneBase::accept(SubPaneVisitor& visitor)
{
    return visitor.visitBase(*this);
}

void SubPaneBase::setConfiguration(sptr_t<ConfigurationBase> configuration)
{
    m_configuration = std::move(configuration);
}

} // namespace brisel_2_9
