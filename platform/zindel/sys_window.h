// The kit's wrapper of a host window (ISysWindow): what a sub-pane needs of the window its grid
// control lives in, without wx in its headers: a painter to measure text with, screen-to-client
// conversion for the mouse position its tooltip model reads, the window's state, and the window for
// the grid control to sit in. CreateWrapperForWx makes the wrapper of a wx window; the wrapper
// belongs to the window and is deleted with it. GUI thread only.
#pragma once

#include "ulmo/point.h"
#include "ulmo/rectangle.h"
#include "zindel/painter.h"

class wxWindow;

namespace zindel_61 {

class ISysWindow {
public:
    enum state_t { STATE_SHOWN = 0 };

    virtual ~ISysWindow();
    // A painter in the window's font for measuring text (what is drawn on it is never shown). It
    // lives as long as the wrapper.
    virtual IPainter& GetPainter() = 0;
    virtual ulmo::point<int> ScreenToClient(const ulmo::point<int>& screen) const = 0;
    virtual ulmo::rectangle<int> GetClientRect() const = 0;
    // STATE_SHOWN: the window shows its content (the only state a live window reports).
    virtual int GetState() const = 0;
    virtual wxWindow* GetWindow() const = 0;
};

// The wrapper of window, made on the first call and the same one afterwards; deleted when the
// window is destroyed. Null for a null window.
ISysWindow* CreateWrapperForWx(wxWindow* window);

} // namespace zindel_61
