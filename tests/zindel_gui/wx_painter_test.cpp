// The painter over a wxDC, the window wrapper and the desktop system, read back from memory DCs
// and windows under Xvfb.
#include <gtest/gtest.h>

#include <memory>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "support/wx_wait.h"
#include "zindel/desktop_system.h"
#include "zindel/kryn_grid.h"
#include "zindel/sys_window.h"
#include "zindel/system.h"
#include "zindel/wx_painter.h"

namespace brisel_test {
namespace {

using zindel_61::IPainter;

// Tests the wxDC-backed painter, the window wrapper and the desktop system by painting into white
// memory bitmaps or live frames and reading the pixels or measurements back. The paint helper runs
// a drawing lambda on a fresh bitmap, and colourAt sorts each sampled pixel into a coarse colour
// name so probes tolerate small shading differences. Frame tests call Destroy and then wait until
// no top-level window remains. The last test swaps the current system and restores the previous
// one before it returns.
constexpr ulmo::_color kRed{220, 0, 0, 255, 0};
constexpr ulmo::_color kBlue{0, 0, 220, 255, 0};

// A 60 x 40 white picture painted by f.
template <class F> wxImage paint(F&& f, int width = 60, int height = 40)
{
    // A wxBitmap's initial contents are unspecified, so it is cleared to white below before f
    // draws.
    wxBitmap bitmap(width, height);
    {
        // The DC must be destroyed, which ends the inner scope, before ConvertToImage, so that the
        // bitmap is deselected and the drawing is complete.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        f(dc);
    }
    return bitmap.ConvertToImage();
}

struct Probe {
    int x, y;
    const char* colour;
};

// Channels above 240 count as white; a strong channel with the other two below 60 counts as that
// colour. Anything else, including antialiased edges, is "other".
std::string colourAt(const wxImage& image, int x, int y)
{
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    if (r > 240 && g > 240 && b > 240)
        return "white";
    if (r > 180 && g < 60 && b < 60)
        return "red";
    if (b > 180 && r < 60 && g < 60)
        return "blue";
    if (g > 180 && r < 60 && b < 60)
        return "green";
    return "other";
}

// Each mismatch is reported with its coordinates, and the remaining probes are still checked.
void expectColours(const wxImage& image, std::initializer_list<Probe> probes)
{
    for (const Probe& probe : probes)
        EXPECT_EQ(colourAt(image, probe.x, probe.y), probe.colour) << "at " << probe.x << "," << probe.y;
}

TEST(WxPainter, FillsWholePixelsFromItsOrigin)
{
    const wxImage image = paint([](wxDC& dc) {
        // The origin (5, 5) shifts every coordinate, so FillRect(0, 0, 10, 4) covers pixels 5..14
        // by 5..8, because the right and bottom edges are exclusive. The probes at 15 and 9 check
        // those edges.
        zindel_61::WxPainter painter(dc, 5, 5);
        painter.SetBrush(kRed, IPainter::BRUSH_SOLID);
        painter.FillRect(0, 0, 10, 4);
        // No brush, no colour: nothing.
        painter.SetBrush(kBlue, IPainter::BRUSH_NONE);
        painter.FillRect(20, 0, 30, 4);
        painter.SetBrush({0, 0, 0, 0, 1}, IPainter::BRUSH_SOLID);
        // This fill at 20..30, 10..14 would land on 25..34, 15..18, so the probe at (27, 17) must
        // stay white.
        painter.FillRect(20, 10, 30, 14);
    });
    expectColours(image, {{5, 5, "red"},
                          {14, 8, "red"},
                          {15, 8, "white"},
                          {4, 5, "white"},
                          {5, 9, "white"},
                          {27, 7, "white"},
                          {27, 17, "white"}});
}

TEST(WxPainter, RectangleOutlineLiesInside)
{
    const wxImage image = paint([](wxDC& dc) {
        zindel_61::WxPainter painter(dc);
        painter.SetBrush(kRed, IPainter::BRUSH_SOLID);
        painter.SetPen(kBlue, 2);
        // With a 2-pixel pen the border occupies columns 10, 11 and 28, 29 inside the exclusive
        // right edge at 30. Red starts at 12, and nothing is drawn at 9 or 30.
        painter.DrawRectangle(10, 10, 30, 30);
    });
    expectColours(
        image,
        {{10, 10, "blue"}, {11, 20, "blue"}, {12, 20, "red"}, {29, 29, "blue"}, {30, 30, "white"}, {9, 9, "white"}});
}

TEST(WxPainter, ClipsNestAndComeBack)
{
    const wxImage image = paint([](wxDC& dc) {
        zindel_61::WxPainter painter(dc);
        painter.SetClip(10, 10, 30, 30);
        // Clips intersect, so x narrows to 20..30 while y keeps 10..30 from the first clip.
        painter.SetClip(20, 0, 60, 40); // within the first: 20..30
        painter.SetBrush(kRed, IPainter::BRUSH_SOLID);
        painter.FillRect(0, 0, 60, 40);
        painter.ResetClip();
        painter.SetBrush(kBlue, IPainter::BRUSH_SOLID);
        // Only columns 10..14 turn blue, which shows the first clip came back. The red at 25
        // survives because this fill ends at 15.
        painter.FillRect(0, 0, 15, 40); // back to 10..30
        painter.ResetClip();
        painter.SetBrush({0, 200, 0, 255, 0}, IPainter::BRUSH_SOLID);
        painter.FillRect(50, 0, 60, 5); // no clip any more
    });
    expectColours(
        image,
        {{25, 15, "red"}, {35, 15, "white"}, {19, 15, "white"}, {12, 15, "blue"}, {5, 15, "white"}, {55, 2, "green"}});
}

TEST(WxPainter, LeavesTheDcsOwnClipInForce)
{
    const wxImage image = paint([](wxDC& dc) {
        // The DC's own clip is x 0..19. The painter's clip at 10..60 intersects with it, leaving
        // 10..19 red.
        dc.SetClippingRegion(0, 0, 20, 40);
        {
            zindel_61::WxPainter painter(dc);
            painter.SetClip(10, 0, 60, 40);
            painter.SetBrush(kRed, IPainter::BRUSH_SOLID);
            painter.FillRect(0, 0, 60, 40);
        }
        wxRect box;
        EXPECT_TRUE(dc.GetClippingBox(box));
        // After the painter is destroyed, the DC's clipping box must again be the one set at the
        // start, with no painter clip left behind.
        EXPECT_EQ(box, wxRect(0, 0, 20, 40));
        dc.SetBrush(wxBrush(wxColour(0, 0, 220)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        // This plain wx rectangle is still limited to x below 20 by the restored DC clip.
        dc.DrawRectangle(0, 0, 60, 5);
    });
    expectColours(image, {{15, 20, "red"}, {25, 20, "white"}, {5, 20, "white"}, {5, 2, "blue"}, {25, 2, "white"}});
}

TEST(WxPainter, TextIsOpaqueWhateverTheAlpha)
{
    // Counted after painting; the lambda does not capture it.
    int red = 0;
    const wxImage image = paint([](wxDC& dc) {
        zindel_61::WxPainter painter(dc);
        // The fourth component is zero, yet the count below requires opaque red glyph pixels.
        painter.SetTextColour({220, 0, 0, 0, 0});
        zindel_61::TextStyle bold;
        bold.m_flags = zindel_61::TextStyle::FLAG_BOLD;
        painter.SetFont(bold);
        painter.DrawText(L"MMMM", 2, 2);
    });
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            red += colourAt(image, x, y) == "red";
    // More than 20 red pixels shows the glyphs were drawn solid rather than blended away.
    EXPECT_GT(red, 20);
}

TEST(WxPainter, MeasuresTextByFontAndSpaces)
{
    paint([](wxDC& dc) {
        zindel_61::WxPainter painter(dc);
        const zindel_61::TextStyle normal;
        zindel_61::TextStyle fixed;
        fixed.m_family = zindel_61::TextStyle::FAMILY_FIXED;
        // The fixed-pitch family makes widths add up exactly, so the equalities below compare
        // against multiples of one letter's width.
        const ulmo::size<double> one = painter.GetTextSize(fixed, L"M", -1, true, true);
        EXPECT_GT(one.width, 3);
        EXPECT_GT(one.height, 8);
        EXPECT_EQ(painter.GetTextSize(fixed, L"MMMM", -1, true, true).width, 4 * one.width);
        // A count of 2 measures only the first two letters, and -1 measures the whole text.
        EXPECT_EQ(painter.GetTextSize(fixed, L"MMMM", 2, true, true).width, 2 * one.width);
        // Spaces count only when kept.
        EXPECT_EQ(painter.GetTextSize(fixed, L"  M ", -1, true, false).width, one.width);
        EXPECT_EQ(painter.GetTextSize(fixed, L"  M ", -1, true, true).width, 4 * one.width);
        // Empty: no width, a line's height.
        EXPECT_EQ(painter.GetTextSize(fixed, L"", -1, true, true).width, 0);
        EXPECT_EQ(painter.GetTextSize(fixed, L"", -1, true, true).height, one.height);
        // withFont false: the painter's font.
        painter.SetFont(fixed);
        // Here the normal style is ignored and the fixed font set on the painter is used, giving
        // four fixed widths.
        EXPECT_EQ(painter.GetTextSize(normal, L"MMMM", -1, false, true).width, 4 * one.width);
        // A bold text is wider.
        zindel_61::TextStyle bold = fixed;
        bold.m_flags = zindel_61::TextStyle::FLAG_BOLD;
        // The check uses GE because a bold face may have the same advance as the regular one.
        EXPECT_GE(painter.GetTextSize(bold, L"MMMM", -1, true, true).width, 4 * one.width);
    });
}

TEST(WxPainter, DrawsAPartOfAnImage)
{
    // The picture is 4 by 4, with columns 0..1 green and columns 2..3 blue.
    wxImage picture(4, 4);
    picture.SetRGB(wxRect(0, 0, 4, 4), 0, 200, 0);
    picture.SetRGB(wxRect(2, 0, 2, 4), 0, 0, 220);
    zindel_61::XPMImage image;
    zindel_61::convert::fill_xpm_from_wximage(image, picture);
    const wxImage drawn = paint([&](wxDC& dc) {
        zindel_61::WxPainter painter(dc);
        // A width and height of -1 draw the rest of the source from the given offset: the whole
        // image here, and only columns 2..3 in the next call.
        painter.DrawXPM(image, 10, 10, 0, 0, -1, -1);
        painter.DrawXPM(image, 30, 10, 2, 0, -1, -1); // the blue half
    });
    // The second copy is two pixels wide, so it covers x 30..31 and leaves 32 white.
    expectColours(drawn, {{10, 10, "green"}, {13, 13, "blue"}, {30, 10, "blue"}, {31, 13, "blue"}, {32, 10, "white"}});
}

TEST(SysWindow, WrapsAWindowOnceAndConvertsScreenPoints)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "wrapper", wxPoint(40, 30), wxSize(300, 200));
    frame->Show();
    ASSERT_TRUE(waitFor([frame] { return frame->IsShownOnScreen(); }));
    // Lets pending window events settle so that position and client size are final before the
    // wrapper reads them.
    pumpFor(60);
    zindel_61::ISysWindow* wrapper = zindel_61::CreateWrapperForWx(frame);
    ASSERT_NE(wrapper, nullptr);
    // A second call on the same window must return the same wrapper rather than a new one.
    EXPECT_EQ(zindel_61::CreateWrapperForWx(frame), wrapper);
    EXPECT_EQ(zindel_61::CreateWrapperForWx(nullptr), nullptr);
    EXPECT_EQ(wrapper->GetWindow(), frame);
    EXPECT_EQ(wrapper->GetState(), zindel_61::ISysWindow::STATE_SHOWN);
    const wxSize client = frame->GetClientSize();
    EXPECT_EQ(wrapper->GetClientRect().width(), client.x);
    EXPECT_EQ(wrapper->GetClientRect().height(), client.y);
    const wxPoint screen = frame->ClientToScreen(wxPoint(12, 34));
    // Round trip: a client point converted to screen by wx must come back unchanged.
    const ulmo::point<int> point = wrapper->ScreenToClient({screen.x, screen.y});
    EXPECT_EQ(point.x, 12);
    EXPECT_EQ(point.y, 34);
    EXPECT_GT(wrapper->GetPainter().GetTextSize({}, L"text", -1, true, true).width, 10);
    // The wrapper goes with its window (LeakSanitizer would see it otherwise).
    frame->Destroy();
    waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
}

TEST(SysWindow, GridControlInstallsTheDesktopSystemUnlessOneIsThere)
{
    struct Fake : zindel_61::ISystem {
        zindel_61::TextStyle GetDefaultTextStyle() const override { return {}; }
        ulmo::point<int> GetMousePosition() const override { return {7, 8}; }
    } fake;
    // SetCurrentSystem returns the previous system, which is restored at the end so later tests
    // see the same state.
    zindel_61::ISystem* before = zindel_61::SetCurrentSystem(&fake);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "system", wxPoint(0, 0), wxSize(300, 200));
    auto* control = new zindelgrid_61::KrynGrid(*zindel_61::CreateWrapperForWx(frame));
    // The grid must keep an already installed system rather than replace it.
    EXPECT_EQ(&zindel_61::GetCurrentSystem(), &fake);
    zindel_61::SetCurrentSystem(nullptr);
    delete control;
    control = new zindelgrid_61::KrynGrid(*zindel_61::CreateWrapperForWx(frame));
    // With no system set, constructing a grid installs a DesktopSystem.
    const auto* desktop = dynamic_cast<const zindel_61::DesktopSystem*>(&zindel_61::GetCurrentSystem());
    ASSERT_NE(desktop, nullptr);
    EXPECT_GT(desktop->GetDefaultTextStyle().m_pointSize, 0);
    EXPECT_TRUE(desktop->GetDefaultTextStyle().m_face.empty());
    delete control;
    frame->Destroy();
    waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
    // Restored only after the frame is gone.
    zindel_61::SetCurrentSystem(before);
}

} // namespace
} // namespace brisel_test
