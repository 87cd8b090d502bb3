// One item of an in-place stack: a header text, a body window and a picture. The pane and the file
// search build items and push them on an InplaceWindowStack, which keeps a reference while the item
// is on it. GUI thread only, like the windows it names.
#pragma once

#include <string>

#include <wx/weakref.h>
#include <wx/window.h>

#include "olmix/ref_counter.h"
#include "olmix/sptr.h"
#include "vantri/picture.h"

namespace pindar_1_0 {

class InplaceGUIItem : public olmix2::ref_counter_t<olmix2::object_interface_t> {
public:
    // The body should be a child of the stack's control parent window (the stack adopts it
    // otherwise); it may be null for an item that is only a header. A null picture shows none.
    InplaceGUIItem(std::wstring title, wxWindow* body, olmix2::sptr_t<vantri_1_4::Picture> picture);

    const std::wstring& getTitle() const noexcept { return m_title; }
    // Null once the body window is gone: the stack destroys it when the item is popped or cleared,
    // and its creator may destroy it at any time.
    wxWindow* getBody() const { return m_body.get(); }
    const olmix2::sptr_t<vantri_1_4::Picture>& getPicture() const noexcept { return m_picture; }

protected:
    ~InplaceGUIItem() override;

private:
    std::wstring m_title;
    // Weak, so that an item that outlives its body (a caller still holds it) never names a dead
    // window.
    wxWeakRef<wxWindow> m_body;
    olmix2::sptr_t<vantri_1_4::Picture> m_picture;
};

} // namespace pindar_1_0
