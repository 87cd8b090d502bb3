// A grid control in a frame of its own, showing a GridTestModel, with the control's signals
// recorded and helpers to send it synthetic mouse and key events and to read its pixels.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include "support/grid_test_model.h"
#include "support/wx_capture.h"
#include "zindel/kryn_grid_core.h"
#include "support/wx_wait.h"
#include "zindel/kryn_grid.h"
#include "zindel/sys_window.h"

namespace brisel_test {

// One recorded signal from the control. The handlers below put the signal's first argument in x
// for "key" and in value for "context".
struct Emission {
    std::string signal;
    int x = 0;
    int y = 0;
    unsigned mods = 0;
    int value = 0; // the key code or the button

    // A defaulted comparison over all fields, so tests can compare whole emission vectors.
    bool operator==(const Emission&) const = default;
};

// Lets gtest print an emission in its failure messages.
inline std::ostream& operator<<(std::ostream& out, const Emission& e)
{
    return out << e.signal << "(" << e.x << "," << e.y << " mods " << e.mods << " value " << e.value << ")";
}

// Derives from the subscriber base so its member handlers can be connected to the control's
// signals.
class GridFixture : public ::testing::Test, public olmix2::subscriber_base_t {
protected:
    // By default the grid has 100 rows in a 640 by 400 frame at the origin; derived fixtures pass
    // other values.
    explicit GridFixture(int rows = 100, wxSize frameSize = wxSize(640, 400), wxPoint framePosition = wxPoint(0, 0))
        : m_model(rows), m_frameSize(frameSize), m_framePosition(framePosition)
    {
    }

    // The order matters. The lifetime token is taken before anything else can delete the control,
    // models are installed before the frame shows, and the test stops if the frame never reaches
    // the screen.
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "grid", m_framePosition, m_frameSize);
        m_control = new zindelgrid_61::KrynGrid(*zindel_61::CreateWrapperForWx(m_frame));
        m_alive = m_control->GetLifetimeToken();
        install(m_model);
        m_control->m_keyPressed.connect(this, &GridFixture::onKey);
        m_control->m_contextMenu.connect(this, &GridFixture::onContextMenu);
        m_control->m_mouseDoubleClick.connect(this, &GridFixture::onDoubleClick);
        m_control->m_mouseMove.connect(this, &GridFixture::onMove);
        m_control->m_mouseButton.connect(this, &GridFixture::onButton);
        m_control->m_selectionChanged.connect(this, &GridFixture::onSelectionChanged);
        m_frame->Show();
        ASSERT_TRUE(waitFor([this] { return m_frame->IsShownOnScreen(); }));
        settle();
    }

    void TearDown() override
    {
        // Lifetime tests delete the control themselves or destroy its window. The expired token
        // then keeps this from deleting the control a second time.
        if (!m_alive.expired())
            delete m_control;
        m_frame->Destroy();
        // Waits at most 2000 ms for the frame to go so the next test starts without windows; the
        // result is not checked.
        waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
    }

    void install(GridTestModel& model)
    {
        // One object serves as the data, drawing, resizing and footer model. Tests that install a
        // local model call this again with m_model before the local one goes out of scope.
        m_control->SetModel(&model, GridTestModel::COL_SOURCE, &model.m_header, true);
        m_control->SetDrawingModel(&model);
        m_control->SetResizingModel(&model);
        m_control->SetFooterModel(&model);
    }

    // Lets pending paints and queued calls run.
    void settle(long ms = 60)
    {
        // Paints what is pending now, then runs the event loop for ms milliseconds so queued calls
        // and signals arrive.
        m_frame->Update();
        pumpFor(ms);
    }

    // Valid only between SetUp and TearDown, while the control exists.
    wxGrid& grid() { return *m_control->GetGrid(); }
    wxWindow& gridWindow() { return *m_control->GetGridWindow(); }

    // The centre of a cell in the grid window's coordinates (as its mouse events carry them).
    wxPoint cellPoint(int row, int position)
    {
        const wxRect rect = grid().CellToRect(row, position);
        // CellToRect gives unscrolled grid coordinates, so the centre is shifted by the scroll
        // into window coordinates. For a cell at x 100 that is 100 wide, the centre is x 150
        // before scrolling.
        return grid().CalcScrolledPosition(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    }
    // A point of window in control coordinates.
    wxPoint toControl(wxWindow& window, const wxPoint& point)
    {
        // Goes through screen coordinates, as the window and the control's window may have
        // different origins.
        return m_control->GetWindow()->ScreenToClient(window.ClientToScreen(point));
    }

    void sendMouse(wxWindow& window, wxEventType type, const wxPoint& point, bool control = false)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.SetEventObject(&window);
        event.SetControlDown(control);
        // The left button is marked as down only for a press or a double click, so the event's
        // button state matches its type.
        event.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK);
        // Processed synchronously, so the signals it raises are already recorded when sendMouse
        // returns.
        window.GetEventHandler()->ProcessEvent(event);
    }
    void sendKey(int keyCode, bool control = false, bool shift = false)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = keyCode;
        event.SetControlDown(control);
        event.SetShiftDown(shift);
        event.SetEventObject(&gridWindow());
        gridWindow().GetEventHandler()->ProcessEvent(event);
    }

    // What the parts of the control show, painted by the control itself into a memory DC: the
    // display is shared with other test processes, whose windows may lie over this one.
    wxImage renderCells()
    {
        // Assumes the grid is the control's GridView, whose renderCells draws the cells into any
        // DC.
        return render(gridWindow().GetClientSize(),
                      [this](wxDC& dc) { static_cast<zindelgrid_61::GridView&>(grid()).renderCells(dc); });
    }
    wxImage renderHeader()
    {
        return render(m_control->GetHeaderWindow()->GetClientSize(), [this](wxDC& dc) {
            dc.SetBackground(wxBrush(grid().GetLabelBackgroundColour()));
            dc.Clear();
            // Shifts the drawing left by the scrolled pixels, the view start in scroll units times
            // pixels per unit. For example, a start of 3 at 10 pixels a unit gives -30.
            dc.SetDeviceOrigin(-grid().GetViewStart().x * grid().GetScrollLineX(), 0);
            wxArrayInt columns;
            for (int position = 0; position < grid().GetNumberCols(); ++position)
                columns.push_back(position);
            grid().DrawColLabels(dc, columns);
        });
    }
    wxImage renderFooter()
    {
        return render(m_control->GetFooterWindow()->GetClientSize(), [this](wxDC& dc) {
            static_cast<zindelgrid_61::FooterStrip*>(m_control->GetFooterWindow())->render(dc);
        });
    }
    template <class F> static wxImage render(const wxSize& size, F&& paint)
    {
        wxBitmap bitmap(size);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            paint(dc);
        }
        return bitmap.ConvertToImage();
    }

public:
    static ulmo::_color pixel(const wxImage& image, int x, int y)
    {
        return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y), 255, 0};
    }

protected:
    std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        // Starting from -1 asks for the first selected row; each call moves row on until it
        // returns false.
        for (int row = -1; m_control->GetSelection().GetNextSelectedRow(row);)
            rows.push_back(row);
        return rows;
    }

    void onKey(int zero, unsigned mods, int key) { m_emitted.push_back({"key", zero, 0, mods, key}); }
    void onContextMenu(int zero, int x, int y) { m_emitted.push_back({"context", x, y, 0, zero}); }
    void onDoubleClick(int, int x, int y, unsigned mods, int button)
    {
        m_emitted.push_back({"double", x, y, mods, button});
    }
    // Kept apart from m_emitted so that motion events do not mix with the emissions tests compare
    // exactly.
    void onMove(int, int x, int y, unsigned mods, int button) { m_moves.push_back({"move", x, y, mods, button}); }
    void onButton(int, int x, int y, unsigned mods, int button) { m_emitted.push_back({"button", x, y, mods, button}); }
    void onSelectionChanged(int) { ++m_selectionChanges; }

    GridTestModel m_model;
    wxSize m_frameSize;
    wxPoint m_framePosition;
    wxFrame* m_frame = nullptr;
    zindelgrid_61::KrynGrid* m_control = nullptr;
    // Expires when the control is destroyed by any path; TearDown checks it.
    std::weak_ptr<void> m_alive;
    std::vector<Emission> m_emitted;
    std::vector<Emission> m_moves;
    int m_selectionChanges = 0;
};

} // namespace brisel_test
