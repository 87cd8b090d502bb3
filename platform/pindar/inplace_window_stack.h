// The in-place message stack: items (picture, bold header, body window) shown one under the other
// in a panel that fills a window in place of its normal content. The pane shows its loading and
// error messages and the file search's panel through it. GUI thread only.
#pragma once

#include <cstddef>
#include <vector>

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "olmix/ref_counter.h"
#include "olmix/signal.h"
#include "olmix/sptr.h"
#include "pindar/inplace_control_parent.h"
#include "pindar/inplace_gui_item.h"

namespace pindar_1_0 {

class InplaceWindowStack : public olmix2::ref_counter_t<olmix2::object_interface_t>, public olmix2::subscriber_base_t {
public:
    // Creates the stack's panel as a child of parent and gives parent a new sizer that holds only
    // that panel, so the stack fills the window (the parent's previous sizer is deleted; its
    // windows are left alone). width is the width of the column that holds headers and bodies,
    // offered to bodies through getInplaceControlParent. A null parent gives a stack without
    // windows: it keeps its items and shows nothing.
    InplaceWindowStack(wxWindow* parent, int width);

    // Adds the item under the ones already shown. visible false adds it hidden, for a caller that
    // fills it before showing it with hideLast(false). A body created on another window is moved
    // into the stack's panel.
    void push(olmix2::sptr_t<InplaceGUIItem> item, bool visible);

    // Removes the last item; false when the stack is empty. Its windows are hidden at once and
    // destroyed from idle time, so an item's own button handler may pop it. destroyBody false keeps
    // the body window: it is hidden and left to its creator (still a child of the stack's panel).
    bool pop(bool destroyBody);

    // Hides (true) or shows again (false) the last item; nothing on an empty stack.
    void hideLast(bool hide);

    // Removes every item, destroying their bodies as pop(true) does.
    void clear();

    InplaceControlParent getInplaceControlParent() const;

    std::size_t getItemCount() const noexcept { return m_entries.size(); }
    // Index 0 is the first pushed item (shown on top).
    olmix2::sptr_t<InplaceGUIItem> getItem(std::size_t index) const;
    bool isItemShown(std::size_t index) const;
    // Null for an item with an empty title.
    wxStaticText* getHeaderControl(std::size_t index) const;
    // The wxAnimationCtrl, wxGenericAnimationCtrl or wxStaticBitmap that shows the picture; null
    // for an item without a picture or with an empty one.
    wxWindow* getPictureControl(std::size_t index) const;
    // Null without a parent, and once the panel has been destroyed.
    wxPanel* getPanel() const { return m_panel.get(); }
    int getWidth() const noexcept { return m_width; }

protected:
    // Releasing the last reference also removes the stack's panel from its window: hidden at once
    // and destroyed from idle time, because the release may come from a handler of a window inside
    // it. When the host destroyed its window first, nothing is touched. The last release belongs on
    // the GUI thread, like every other call.
    ~InplaceWindowStack() override;

private:
    struct Entry {
        olmix2::sptr_t<InplaceGUIItem> m_item;
        wxBoxSizer* m_row = nullptr; // owned by m_itemsSizer
        wxWeakRef<wxWindow> m_picture;
        wxWeakRef<wxStaticText> m_header;
        bool m_shown = true;
    };

    void showEntry(Entry& entry, bool show);
    void removeLast(bool destroyBody);
    void relayout();

    wxWeakRef<wxPanel> m_panel;
    wxBoxSizer* m_itemsSizer = nullptr; // owned by the panel's sizer
    int m_width;
    std::vector<Entry> m_entries;
};

} // namespace pindar_1_0
