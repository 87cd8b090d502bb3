// Label drawing of the kit's framework: one line of text placed in a rectangle by an alignment
// code, cut with "..." when it does not fit, optionally after an image of an image list. The
// header drawer draws captions with it and the assembly model its jump links. A CLabelLayout
// remembers the last cut so that repainting the same text in the same width measures nothing
// again; keep one per place that draws labels (a model member, a drawer).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ulmo/rectangle.h"
#include "zindel/painter.h"

namespace zindelfrw_61 {

using ImageList = std::vector<zindel_61::XPMImage>;

class CLabelLayout {
public:
    // Forgets the remembered cut.
    void Reset();

private:
    friend bool DrawLabel(zindel_61::IPainter&, const ulmo::rectangle<int>&, const std::wstring&, int, int,
                          const ImageList*, int, CLabelLayout&, const std::wstring&);
    std::wstring m_text;
    std::wstring m_breakChars;
    zindel_61::TextStyle m_font;
    int m_width = -1;
    std::wstring m_shown;
    double m_shownWidth = 0;
    double m_height = 0;
};

// The most characters of a text that a label or a grid cell lays out, measures and draws: a
// longer text (a source line of megabytes) shows its first kLongestShownText characters followed
// by "...". Laying a text out costs time and memory by its length, and no screen shows more.
inline constexpr std::size_t kLongestShownText = 1000;

// The text as it is shown: itself when it has at most kLongestShownText characters, otherwise
// its first kLongestShownText characters followed by "...".
std::wstring ShownText(const std::wstring& text);

// Draws text in rect by alignment (zindel_61::alignment_t bits) with the painter's current font
// and text colour, clipped to rect. Only the text up to its first line feed is drawn, as
// ShownText gives it. When it
// does not fit, it is cut after the last of breakChars that still leaves room for "..." (or,
// when no break character does, after the last character that does) and "..." follows. With an
// image list and an index inside it, that image goes first, vertically centred, followed by a
// gap of 2 pixels. flags is kept for the kit's callers and must be 0. True when the line was drawn
// uncut.
bool DrawLabel(zindel_61::IPainter& painter, const ulmo::rectangle<int>& rect, const std::wstring& text, int alignment,
               int flags, const ImageList* images, int imageIndex, CLabelLayout& layout,
               const std::wstring& breakChars);

} // namespace zindelfrw_61
