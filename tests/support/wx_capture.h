// Reads back what a window shows on the display, for pictures to look at (screenshots of a test's
// window). Not for pixel checks: under a shared display, other test processes' windows may cover it.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

namespace brisel_test {

inline wxImage captureFromDisplay(wxWindow& window)
{
    window.Update();
    const wxSize size = window.GetClientSize();
    wxBitmap bitmap(size);
    {
        wxMemoryDC memory(bitmap);
        wxClientDC client(&window);
        memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    return bitmap.ConvertToImage();
}

} // namespace brisel_test
