// A body window for in-place items that shows a text wrapped to the stack's width. The pane builds
// the bodies of its loading and error items with it.
#pragma once

#include <string>

#include <wx/panel.h>
#include <wx/stattext.h>

#include "pindar/inplace_control_parent.h"

namespace pindar_1_0 {

class InplaceStaticText : public wxPanel {
public:
    // Created as a child of the control parent's window. bold shows the text in the bold face of
    // that window's font; border is the margin in pixels on every side of the text; the text wraps
    // at the control parent's width less both margins, but never narrower than minWrapWidth (a
    // stack with a very small width still gets readable lines). An empty text gives a panel of no
    // height, so an item with only a header takes no room for its body. The pane passes false, 5
    // and 176.
    InplaceStaticText(const InplaceControlParent& parent, const std::wstring& text, bool bold, int border,
                      int minWrapWidth);

    // The text as given, without the line breaks that wrapping inserted.
    const std::wstring& getText() const noexcept { return m_text; }
    // The width the text was wrapped at.
    int getWrapWidth() const noexcept { return m_wrapWidth; }
    wxStaticText* getTextControl() const noexcept { return m_textControl; }

private:
    std::wstring m_text;
    int m_wrapWidth;
    wxStaticText* m_textControl; // a child: the panel destroys it
};

} // namespace pindar_1_0
