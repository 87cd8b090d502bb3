#include "pindar/inplace_window_stack.h"

#include <utility>

#include <wx/animate.h>
#include <wx/app.h>
#include <wx/generic/animate.h>
#include <wx/statbmp.h>
#include <wx/thread.h>

namespace pindar_1_0 {

namespace {

constexpr int kMargin = 10;       // around the item column, and between picture and text
constexpr int kItemSpacing = 8;   // between two items
constexpr int kHeaderSpacing = 4; // between a header and its body

// A window that may be running one of its own handlers (a body's button that pops its item) must
// outlive that handler: hide it now, let the idle processing delete it. A window deleted earlier
// (with its parent) drops out of the pending list itself.
void destroyLater(wxWindow* window)
{
    if (!window)
        return;
    window->Hide();
    if (wxTheApp) {
        wxTheApp->ScheduleForDestruction(window);
        wxWakeUpIdle();
    } else {
        delete window;
    }
}

wxWindow* makePictureControl(wxWindow* parent, const vantri_1_4::Picture* picture)
{
    if (!picture)
        return nullptr;
    if (picture->isAnimated()) {
        // A wxAnimation only plays in the control kind its implementation was made for.
        const wxAnimation& animation = picture->getAnimation();
        if (animation.IsCompatibleWith(wxCLASSINFO(wxAnimationCtrl))) {
            auto* control = new wxAnimationCtrl(parent, wxID_ANY, animation);
            control->Play();
            return control;
        }
        if (animation.IsCompatibleWith(wxCLASSINFO(wxGenericAnimationCtrl))) {
            auto* control = new wxGenericAnimationCtrl(parent, wxID_ANY, animation);
            control->Play();
            return control;
        }
    }
    if (picture->getBitmap().IsOk())
        return new wxStaticBitmap(parent, wxID_ANY, picture->getBitmap());
    return nullptr;
}

} // namespace

InplaceWindowStack::InplaceWindowStack(wxWindow* parent, int width) : m_width(width)
{
    if (!parent)
        return;
    auto* panel =
        new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxS("pindar_inplace_stack"));
    m_panel = panel;
    m_itemsSizer = new wxBoxSizer(wxVERTICAL);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(m_itemsSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kMargin);
    panel->SetSizer(panelSizer);

    auto* parentSizer = new wxBoxSizer(wxVERTICAL);
    parentSizer->Add(panel, 1, wxEXPAND);
    parent->SetSizer(parentSizer);
    parent->Layout();
}

InplaceWindowStack::~InplaceWindowStack()
{
    // Windows belong to the GUI thread: a last release anywhere else leaves them to the parent.
    if (!wxThread::IsMain())
        return;
    wxPanel* panel = m_panel.get();
    if (!panel)
        return;
    // The items' windows are children of the panel and go with it.
    if (wxSizer* sizer = panel->GetContainingSizer())
        sizer->Detach(panel);
    destroyLater(panel);
}

void InplaceWindowStack::push(olmix2::sptr_t<InplaceGUIItem> item, bool visible)
{
    if (!item)
        return;
    Entry entry;
    entry.m_item = std::move(item);
    entry.m_shown = visible;
    if (wxPanel* panel = m_panel.get()) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->SetMinSize(wxSize(m_width, -1));
        // No header window for an empty title: showing the item again must not bring back a blank line.
        if (!entry.m_item->getTitle().empty()) {
            auto* header = new wxStaticText(panel, wxID_ANY, wxString(entry.m_item->getTitle()));
            header->SetFont(header->GetFont().Bold());
            header->Wrap(m_width);
            column->Add(header, 0, wxBOTTOM, kHeaderSpacing);
            entry.m_header = header;
        }
        if (wxWindow* body = entry.m_item->getBody()) {
            if (body->GetParent() != panel)
                body->Reparent(panel);
            if (wxSizer* old = body->GetContainingSizer())
                old->Detach(body);
            column->Add(body, 0, wxEXPAND);
        }

        auto* row = new wxBoxSizer(wxHORIZONTAL);
        wxWindow* picture = makePictureControl(panel, entry.m_item->getPicture().get());
        if (picture)
            row->Add(picture, 0, wxALIGN_TOP | wxRIGHT, kMargin);
        entry.m_picture = picture;
        row->Add(column, 1, wxEXPAND);
        m_itemsSizer->Add(row, 0, wxEXPAND | (m_entries.empty() ? 0 : wxTOP), kItemSpacing);
        entry.m_row = row;
        showEntry(entry, visible);
    }
    m_entries.push_back(std::move(entry));
    relayout();
}

bool InplaceWindowStack::pop(bool destroyBody)
{
    if (m_entries.empty())
        return false;
    removeLast(destroyBody);
    relayout();
    return true;
}

void InplaceWindowStack::hideLast(bool hide)
{
    if (m_entries.empty())
        return;
    Entry& entry = m_entries.back();
    entry.m_shown = !hide;
    showEntry(entry, !hide);
    relayout();
}

void InplaceWindowStack::clear()
{
    if (m_entries.empty())
        return;
    while (!m_entries.empty())
        removeLast(true);
    relayout();
}

InplaceControlParent InplaceWindowStack::getInplaceControlParent() const
{
    return InplaceControlParent(m_panel.get(), m_width);
}

olmix2::sptr_t<InplaceGUIItem> InplaceWindowStack::getItem(std::size_t index) const
{
    return index < m_entries.size() ? m_entries[index].m_item : olmix2::sptr_t<InplaceGUIItem>();
}

bool InplaceWindowStack::isItemShown(std::size_t index) const
{
    return index < m_entries.size() && m_entries[index].m_shown;
}

wxStaticText* InplaceWindowStack::getHeaderControl(std::size_t index) const
{
    return index < m_entries.size() ? m_entries[index].m_header.get() : nullptr;
}

wxWindow* InplaceWindowStack::getPictureControl(std::size_t index) const
{
    return index < m_entries.size() ? m_entries[index].m_picture.get() : nullptr;
}

void InplaceWindowStack::showEntry(Entry& entry, bool show)
{
    if (wxWindow* picture = entry.m_picture.get())
        picture->Show(show);
    if (wxStaticText* header = entry.m_header.get())
        header->Show(show);
    if (wxWindow* body = entry.m_item->getBody())
        body->Show(show);
}

void InplaceWindowStack::removeLast(bool destroyBody)
{
    Entry entry = std::move(m_entries.back());
    m_entries.pop_back();
    if (!m_panel.get())
        return; // no windows, or the host destroyed them already
    wxWindow* body = entry.m_item->getBody();
    if (body)
        body->Hide();
    // Deleting the row's sizers frees its windows from them, so a kept body belongs to no sizer.
    if (entry.m_row)
        m_itemsSizer->Remove(entry.m_row);
    destroyLater(entry.m_picture.get());
    destroyLater(entry.m_header.get());
    if (destroyBody)
        destroyLater(body);
}

void InplaceWindowStack::relayout()
{
    wxPanel* panel = m_panel.get();
    if (!panel)
        return;
    panel->Layout();
    if (wxWindow* parent = panel->GetParent())
        parent->Layout();
    panel->Refresh();
}

} // namespace pindar_1_0
