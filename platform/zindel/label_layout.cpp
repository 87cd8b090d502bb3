/*
 * Lays out and draws one-line labels. ShownText caps a text at kLongestShownText characters.
 * DrawLabel takes the first line and, when it is too wide, binary-searches the longest prefix that
 * leaves room for the ellipsis, then backs off to a break character and drops trailing spaces. The
 * cut is stored in the caller's CLabelLayout and is recomputed only when the width, text, font or
 * break characters change. Image and text are then placed by the alignment bits inside a clip that
 * each call sets and resets.
 */
#include "zindel/label_layout.h"

#include <algorithm>

#include "zindel/alignment.h"

namespace zindelfrw_61 {

namespace {

const std::wstring kEllipsis = L"...";

// A default TextStyle with withFont false measures in the painter's current font; keepSpaces true
// lets trailing spaces count.
double widthOf(zindel_61::IPainter& painter, const std::wstring& text, int length)
{
    return painter.GetTextSize(zindel_61::TextStyle(), text, length, false, true).width;
}

} // namespace

std::wstring ShownText(const std::wstring& text)
{
    if (text.size() <= kLongestShownText)
        return text;
    // A 1500-character text gives its first 1000 characters plus "...", 1003 in all.
    return text.substr(0, kLongestShownText) + kEllipsis;
}

void CLabelLayout::Reset()
{
    *this = CLabelLayout();
}

bool DrawLabel(zindel_61::IPainter& painter, const ulmo::rectangle<int>& rect, const std::wstring& text, int alignment,
               int /*flags*/, const ImageList* images, int imageIndex, CLabelLayout& layout,
               const std::wstring& breakChars)
{
    // One character past the longest shown line is enough to learn that it is longer.
    const std::wstring firstLine = text.substr(0, std::min(text.find(L'\n'), kLongestShownText + 1));
    // A first line of 1001 or more characters becomes 1000 plus "...", so DrawLabel returns false
    // for it.
    const std::wstring line = ShownText(firstLine);
    const zindel_61::XPMImage* image =
        images && imageIndex >= 0 && imageIndex < int(images->size()) ? &(*images)[std::size_t(imageIndex)] : nullptr;
    const int imageWidth = image ? image->GetWidth() + 2 : 0;
    const int available = rect.width() - imageWidth;
    const zindel_61::TextStyle font = painter.GetFont();

    // Any change among these four invalidates the remembered cut; otherwise nothing is measured.
    if (layout.m_width != available || layout.m_text != line || layout.m_font != font ||
        layout.m_breakChars != breakChars) {
        const ulmo::size<double> full = painter.GetTextSize(font, line, -1, false, true);
        layout.m_text = line;
        layout.m_breakChars = breakChars;
        layout.m_font = font;
        layout.m_width = available;
        layout.m_height = full.height;
        if (full.width <= available) {
            layout.m_shown = line;
            layout.m_shownWidth = full.width;
        } else {
            const double ellipsis = widthOf(painter, kEllipsis, -1);
            // The longest prefix that leaves room for the ellipsis; widths grow with the length.
            int low = 0, high = int(line.size());
            // Invariant: a prefix of low characters fits (0 is assumed to). mid rounds up so the
            // loop ends. For 10 characters where 6 fit: mid 5 fits, 8 not, 6 fits, 7 not, giving
            // low 6.
            while (low < high) {
                const int mid = (low + high + 1) / 2;
                if (widthOf(painter, line, mid) + ellipsis <= available)
                    low = mid;
                else
                    high = mid - 1;
            }
            int cut = low;
            // The break character itself is dropped. For the prefix "foo bar.baz" with breaks "
            // .", cut is 7, giving "foo bar...". A break at index 0 is ignored because it would
            // leave nothing.
            const std::size_t lastBreak =
                low > 0 ? line.substr(0, std::size_t(low)).find_last_of(breakChars) : std::wstring::npos;
            if (lastBreak != std::wstring::npos && lastBreak > 0)
                cut = int(lastBreak);
            // Keeps a space from standing before the ellipsis.
            while (cut > 0 && line[std::size_t(cut - 1)] == L' ')
                --cut;
            // When even "..." does not fit, nothing is drawn.
            layout.m_shown = ellipsis <= available ? line.substr(0, std::size_t(cut)) + kEllipsis : std::wstring();
            layout.m_shownWidth = layout.m_shown.empty() ? 0 : widthOf(painter, layout.m_shown, -1);
        }
    }

    painter.SetClip(rect.left, rect.top, rect.right, rect.bottom);
    double x = rect.left + imageWidth;
    // Right alignment ignores the image area, so the clamp below keeps wide text from starting
    // over the image.
    if (alignment & zindel_61::ALIGN_RIGHT)
        x = rect.right - layout.m_shownWidth;
    else if (alignment & zindel_61::ALIGN_HCENTER)
        x = rect.left + imageWidth + (available - layout.m_shownWidth) / 2;
    if (x < rect.left + imageWidth)
        x = rect.left + imageWidth;
    if (image) {
        const double imageY = rect.top + (rect.height() - image->GetHeight()) / 2.0;
        // The image sits just left of the text wherever the alignment put it.
        painter.DrawXPM(*image, x - imageWidth, imageY, 0, 0, -1, -1);
    }
    double y = rect.top;
    // Uses the height of the whole line, which is the same whether or not it was cut.
    if (alignment & zindel_61::ALIGN_BOTTOM)
        y = rect.bottom - layout.m_height;
    else if (alignment & zindel_61::ALIGN_VCENTER)
        y = rect.top + (rect.height() - layout.m_height) / 2;
    if (!layout.m_shown.empty())
        painter.DrawText(layout.m_shown, x, y);
    painter.ResetClip();
    // True only when the whole first line was shown uncut.
    return layout.m_shown == firstLine;
}

} // namespace zindelfrw_61
