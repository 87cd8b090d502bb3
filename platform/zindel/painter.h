// The kit's abstract painter: everything the models, the formatter and the header drawer draw
// goes through it, so drawing can be tested without a display (a recording painter in the tests)
// and shown on screen through the grid control's painter over a wxDC. Coordinates are pixels in
// the target's space; rectangles are given by their left, top, right and bottom edges.
#pragma once

#include <string>

#include "ulmo/colour.h"
#include "ulmo/size.h"
#include "zindel/text_style.h"
#include "zindel/xpm_image.h"

namespace zindel_61 {

class IPainter {
public:
    enum brush_style_t { BRUSH_NONE = 0, BRUSH_SOLID = 1 };

    virtual ~IPainter();

    // The brush fills FillRect and the inside of DrawRectangle; BRUSH_NONE fills nothing.
    virtual void SetBrush(const ulmo::_color& colour, int style) = 0;
    // The pen draws the outline of DrawRectangle; a width of 0 draws no outline.
    virtual void SetPen(const ulmo::_color& colour, int width) = 0;
    // Fills with the brush, no outline.
    virtual void FillRect(double left, double top, double right, double bottom) = 0;
    // Fills with the brush and outlines with the pen.
    virtual void DrawRectangle(double left, double top, double right, double bottom) = 0;

    // The size of the text's first length characters (-1: all of it). withFont: measure with
    // font rather than the painter's current font; keepSpaces: leading and trailing spaces count
    // (an indentation of spaces has a width).
    virtual ulmo::size<double> GetTextSize(const TextStyle& font, const std::wstring& text, int length, bool withFont,
                                           bool keepSpaces) = 0;
    virtual TextStyle GetFont() const = 0;
    virtual void SetFont(const TextStyle& font) = 0;
    virtual ulmo::_color GetTextColour() const = 0;
    // Text is always drawn opaque, whatever the colour's alpha.
    virtual void SetTextColour(const ulmo::_color& colour) = 0;
    // Draws one line with its top-left corner at (x, y) in the current font and text colour.
    virtual void DrawText(const std::wstring& text, double x, double y) = 0;

    // Limits drawing to the rectangle, within any clip already set, until the matching ResetClip,
    // which goes back to the clip before it (clips nest).
    virtual void SetClip(double left, double top, double right, double bottom) = 0;
    virtual void ResetClip() = 0;

    // Draws the part (srcX, srcY, srcWidth, srcHeight) of the image with its top-left corner at
    // (x, y); a width or height of -1 takes the rest of the image.
    virtual void DrawXPM(const XPMImage& image, double x, double y, int srcX, int srcY, int srcWidth,
                         int srcHeight) = 0;
};

} // namespace zindel_61
