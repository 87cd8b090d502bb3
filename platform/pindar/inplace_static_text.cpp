/*
 * Builds a panel on the control parent's window that holds one static text. The text is wrapped
 * and given a border, and the panel is fitted to it through a vertical sizer.
 */
#include "pindar/inplace_static_text.h"

#include <algorithm>

#include <wx/sizer.h>

namespace pindar_1_0 {

InplaceStaticText::InplaceStaticText(const InplaceControlParent& parent, const std::wstring& text, bool bold,
                                     int border, int minWrapWidth)
    : wxPanel(parent.getWindow(), wxID_ANY), m_text(text)
{
    // Clamping keeps a negative border from widening the wrap width or reaching the sizer.
    border = std::max(border, 0);
    // Example: width 300 with border 5 wraps at 290; width 100 gives 90, so the text wraps at 176.
    m_wrapWidth = std::max(parent.getWidth() - 2 * border, minWrapWidth);

    m_textControl = new wxStaticText(this, wxID_ANY, wxString(text));
    if (bold)
        m_textControl->SetFont(m_textControl->GetFont().Bold());
    // A wrap width of zero or less leaves the text unwrapped.
    if (m_wrapWidth > 0)
        m_textControl->Wrap(m_wrapWidth);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_textControl, 0, wxALL, border);
    // A hidden item adds neither its size nor its border.
    if (text.empty())
        m_textControl->Hide();
    SetSizerAndFit(sizer);
}

} // namespace pindar_1_0
