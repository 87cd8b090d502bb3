// PaneImpl: the host's queries, the content frame with its sub-panes, and the in-place messages.
#include <wx/panel.h>
#include <wx/sizer.h>

#include "configuration/configuration_data.h"
#include "core/messages.h"
#include "core/resources.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "subpane/toolbar.h"
#include "vantri/picture.h"

namespace brisel_2_9 {
namespace {

// The content panel's window name is this prefix followed by the name given to createGUI; for the
// name "main" the panel is called "brl_panel:main".
const std::wstring kContentPanelPrefix = L"brl_panel:";
// The width the message stack offers its items.
constexpr int kMessageStackWidth = 360;

} // namespace

// The title comes from the descriptor of the configuration's derived data, so it follows the
// loaded content rather than the pane's state; without a configuration or derived data the
// placeholder answers. The descriptor's text lives in a shared buffer, so callers copy it at once.
const wchar_t* PaneImpl::getTitle()
{
    if (!m_configuration || !m_configuration->getDataDerived())
        return PaneContentDesc::getTitlePlaceHolder();
    return m_configuration->getDataDerived()->getDesc().getPaneTitle();
}

// Falls back to the same placeholder as the title, so before a load the tooltip and title read the
// same.
const wchar_t* PaneImpl::getToolTip()
{
    if (!m_configuration || !m_configuration->getDataDerived())
        return PaneContentDesc::getTitlePlaceHolder();
    return m_configuration->getDataDerived()->getDesc().getPaneToolTip();
}

// The cases are tried in order: a ready pane with derived data shows its mode's picture, a message
// state shows the error picture, then the configuration's own picture, and last the waiting
// animation.
sptr_t<Picture> PaneImpl::getIcon()
{
    const auto picture = [](const wchar_t* name) {
        const wxBitmap bitmap = loadBitmap(name);
        return sptr_t<Picture>(new Picture(&bitmap));
    };
    if (m_state == PANE_STATE_READY && m_configuration && m_configuration->getDataDerived()) {
        // Any mode other than source, MODE_NONE included, gets the assembly picture.
        const bool source = m_configuration->getDataDerived()->getDesc().getMode() == MODE_SOURCE;
        return picture(source ? L"pane-source" : L"pane-assembly");
    }
    if (m_state == PANE_STATE_MESSAGE)
        return picture(L"pane-error");
    if (m_configuration)
        return m_configuration->getPicture();
    // Loading before any configuration arrived: the same waiting picture a configuration shows.
    return vantri_1_4::getCommonPicture(L"animation-wait-16x16");
}

// Only a ready pane delegates to its active sub-pane; if that window was destroyed, the weak
// reference is empty and the answer is 0.
int PaneImpl::getState()
{
    if (m_state != PANE_STATE_READY)
        return m_state;
    SubPaneBase* active = m_activeSubPane.get();
    return active ? active->getState() : 0;
}

void PaneImpl::setDoi(DoiDescriptor doi)
{
    // Only the first live sub-pane takes the descriptor, the same one layoutSubPanes shows; the
    // toolbar's hotspot tools are refreshed to match.
    const std::vector<SubPaneBase*> subPanes = getSubPanes();
    if (subPanes.empty())
        return;
    subPanes.front()->setDoi(doi);
    updateHotspotTools();
}

void PaneImpl::createGUI(const std::wstring& name)
{
    // Only returns early when both windows still exist. Messages are cleared before the parent
    // check, so a pane without a window still leaves message mode.
    if (m_toolBar && m_contentPanel)
        return;
    clearMessages();
    if (!m_parent)
        return;
    m_toolBar = new ToolBar(m_parent, this);
    m_contentPanel = new wxPanel(m_parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                 wxString(kContentPanelPrefix + name));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolBar.get(), 0, wxEXPAND, 0);
    sizer->Add(m_contentPanel.get(), 1, wxEXPAND, 0);
    m_parent->SetSizer(sizer);
    m_parent->Layout();
}

void PaneImpl::destroyGUI()
{
    // Sub-panes go first; the toolbar is detached before Destroy so that a click already queued no
    // longer reaches this pane.
    destroySubPanes();
    if (ToolBar* toolBar = m_toolBar.get()) {
        toolBar->detach();
        toolBar->Destroy();
    }
    if (wxPanel* panel = m_contentPanel.get())
        panel->Destroy();
    m_toolBar = nullptr;
    m_contentPanel = nullptr;
}

void PaneImpl::destroySubPanes()
{
    // The live list is copied before m_subPanes is cleared, so destroying a window never touches
    // the vector being emptied.
    const std::vector<SubPaneBase*> subPanes = getSubPanes();
    m_subPanes.clear();
    m_activeSubPane = nullptr;
    for (SubPaneBase* subPane : subPanes)
        subPane->Destroy();
    // With no view left the pane counts as loading again; setState leaves a closing pane closed.
    setState(PANE_STATE_LOADING);
}

bool PaneImpl::setState(pane_state_t state)
{
    // Closing is final: messages that arrive late (the file search's come asynchronously) must not
    // bring a deleted pane back.
    if (m_state == PANE_STATE_CLOSING)
        return false;
    m_state = state;
    return true;
}

void PaneImpl::layoutSubPanes()
{
    wxPanel* panel = m_contentPanel.get();
    const std::vector<SubPaneBase*> subPanes = getSubPanes();
    if (!m_parent || !panel || subPanes.empty())
        return;
    const auto relayoutParent = [this] {
        m_parent->Layout();
        m_parent->Refresh(true);
        m_parent->Update();
    };
    // The parent is laid out once before the content panel gets its sizer and again after, so both
    // levels pick up the new size.
    relayoutParent();
    // Only the first sub-pane is laid out: a pane shows one view at a time.
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(subPanes.front(), 1, wxEXPAND, 0);
    panel->SetSizer(sizer);
    panel->Layout();
    relayoutParent();
}

void PaneImpl::addSubPane(SubPaneBase* subPane)
{
    if (!subPane)
        return;
    // Each added sub-pane becomes the active one, so after a layout adds several, the last one
    // added is active.
    m_subPanes.emplace_back(subPane);
    // One added after the pane received its configuration gets it now, not at the next update.
    subPane->setConfiguration(m_configuration);
    subPane->m_changed.connect(this, &PaneImpl::updateHotspotTools);
    subPane->m_doiChanged.connect(m_doiChanged);
    m_activeSubPane = subPane;
    if (ToolBar* toolBar = m_toolBar.get())
        toolBar->updateEditorTool();
}

// The title is ignored: the pane shows no tabs.
void PaneImpl::addSubPane(SubPaneBase* subPane, const std::wstring&)
{
    addSubPane(subPane);
}

std::vector<SubPaneBase*> PaneImpl::getSubPanes() const
{
    // Windows the host already destroyed read as null and are skipped, so the survivors keep their
    // order.
    std::vector<SubPaneBase*> live;
    for (const wxWeakRef<SubPaneBase>& subPane : m_subPanes)
        if (SubPaneBase* window = subPane.get())
            live.push_back(window);
    return live;
}

void PaneImpl::setActiveSubPane(SubPaneBase* subPane)
{
    m_activeSubPane = subPane;
    if (ToolBar* toolBar = m_toolBar.get())
        toolBar->updateEditorTool();
}

wxWindow* PaneImpl::getContentPanel() const
{
    return m_contentPanel.get();
}

ToolBar* PaneImpl::getToolBar() const
{
    return m_toolBar.get();
}

void PaneImpl::updateHotspotTools()
{
    if (ToolBar* toolBar = m_toolBar.get())
        toolBar->updateHotspotTools();
}

// Tears the frame down like destroyGUI, then opens a fresh stack. Without a parent no stack is
// made, and messageStack then answers null.
void PaneImpl::switchToMessageMode()
{
    if (m_state == PANE_STATE_CLOSING)
        return; // a deleted pane leaves its windows as they are
    destroySubPanes();
    if (ToolBar* toolBar = m_toolBar.get()) {
        toolBar->detach();
        toolBar->Destroy();
    }
    m_toolBar = nullptr;
    if (wxPanel* panel = m_contentPanel.get())
        panel->Destroy();
    m_contentPanel = nullptr;
    clearMessages();
    if (m_parent)
        m_messageStack = new pindar_1_0::InplaceWindowStack(m_parent, kMessageStackWidth);
}

void PaneImpl::clearMessages()
{
    if (!m_messageStack)
        return;
    m_messageStack->clear();
    m_messageStack.reset();
}

pindar_1_0::InplaceWindowStack* PaneImpl::messageStack()
{
    // Message mode is entered lazily on the first message, but never for a closing pane.
    if (!m_messageStack && m_parent && m_state != PANE_STATE_CLOSING)
        switchToMessageMode();
    return m_messageStack.get();
}

// Checking for a stack first means a windowless pane never looks the picture up.
void PaneImpl::pushTextItem(const wchar_t* commonPicture, const std::wstring& header, const std::wstring& text)
{
    // A pane without a window shows nothing, so it loads no picture either.
    if (messageStack())
        pushTextItem(vantri_1_4::getCommonPicture(commonPicture), header, text);
}

void PaneImpl::pushTextItem(sptr_t<Picture> picture, const std::wstring& header, const std::wstring& text)
{
    pindar_1_0::InplaceWindowStack* stack = messageStack();
    if (!stack)
        return;
    auto* body = new pindar_1_0::InplaceStaticText(stack->getInplaceControlParent(), text, false, 5, 176);
    stack->push(sptr_t<pindar_1_0::InplaceGUIItem>(new pindar_1_0::InplaceGUIItem(header, body, picture)), true);
}

void PaneImpl::showLoadingMessage()
{
    // Loading notifies the host of the state change; showErrorMessage below sets its state without
    // notifying.
    pushTextItem(L"animation-wait-24x24", getMessage(L"loadingHeaderText"), L"");
    if (setState(PANE_STATE_LOADING))
        notifyStateChanged();
}

void PaneImpl::showErrorMessage(const std::wstring& header, const std::wstring& text)
{
    pushTextItem(L"bitmap-inplace-warn-24x24", header, text);
    setState(PANE_STATE_MESSAGE);
}

void PaneImpl::addTextMessage(sptr_t<Picture> picture, const std::wstring& header, const std::wstring& text)
{
    pushTextItem(std::move(picture), header, text);
}

void PaneImpl::showWarningPanel(const std::wstring& title, wxWindow* panel)
{
    if (pindar_1_0::InplaceWindowStack* stack = messageStack()) {
        stack->push(sptr_t<pindar_1_0::InplaceGUIItem>(new pindar_1_0::InplaceGUIItem(
                        title, panel, vantri_1_4::getCommonPicture(L"bitmap-inplace-warn-24x24"))),
                    true);
    }
    if (setState(PANE_STATE_MESSAGE))
        notifyStateChanged();
}

void PaneImpl::popMessage()
{
    if (m_messageStack)
        m_messageStack->pop(true);
}

void PaneImpl::hideLastMessage(bool restore)
{
    // hideLast receives the inverse of restore. When restoring, the pane goes back to loading and
    // the host is told.
    if (m_messageStack)
        m_messageStack->hideLast(!restore);
    if (restore && setState(PANE_STATE_LOADING))
        notifyStateChanged();
}

pindar_1_0::InplaceControlParent PaneImpl::getInplaceControlParent() const
{
    // Without a stack, the parent window is offered with the same width a stack would give its
    // items.
    return m_messageStack ? m_messageStack->getInplaceControlParent()
                          : pindar_1_0::InplaceControlParent{m_parent, kMessageStackWidth};
}

} // namespace brisel_2_9
