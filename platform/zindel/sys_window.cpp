/*
 * Wraps wx windows for the kit. A static map holds at most one WxSysWindow per wxWindow, and each
 * wrapper deletes itself, removing its entry, when its own window sends wxEVT_DESTROY. The painter
 * is built on first use over a 1x1 memory DC in the window's font.
 */
#include "zindel/sys_window.h"

#include <map>
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

#include "zindel/wx_painter.h"

namespace zindel_61 {

ISysWindow::~ISysWindow() = default;

namespace {

class WxSysWindow;

// One wrapper per window; GUI thread only.
std::map<wxWindow*, WxSysWindow*>& wrappers()
{
    static std::map<wxWindow*, WxSysWindow*> map;
    return map;
}

class WxSysWindow final : public ISysWindow {
public:
    explicit WxSysWindow(wxWindow* window) : m_window(window)
    {
        // The destroy event is a command event: the window's children send theirs through it too.
        m_window->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            // Skip lets the window's other destroy handlers still run.
            event.Skip();
            // Children's destroy events also arrive here; only the wrapped window's own event
            // deletes the wrapper.
            if (event.GetEventObject() == m_window)
                delete this;
        });
    }
    ~WxSysWindow() override
    {
        // The painter is built on the DC, so it goes before it.
        m_painter.reset();
        m_dc.reset();
        wrappers().erase(m_window);
    }

    IPainter& GetPainter() override
    {
        if (!m_painter) {
            // A memory DC measures like the window without needing it on screen.
            m_bitmap = wxBitmap(1, 1);
            m_dc = std::make_unique<wxMemoryDC>(m_bitmap);
            // The window's font is read once, when the painter is first requested.
            m_dc->SetFont(m_window->GetFont());
            m_painter = std::make_unique<WxPainter>(*m_dc);
        }
        return *m_painter;
    }
    ulmo::point<int> ScreenToClient(const ulmo::point<int>& screen) const override
    {
        const wxPoint client = m_window->ScreenToClient(wxPoint(screen.x, screen.y));
        return {client.x, client.y};
    }
    ulmo::rectangle<int> GetClientRect() const override
    {
        const wxSize size = m_window->GetClientSize();
        return {0, 0, size.x, size.y};
    }
    int GetState() const override { return STATE_SHOWN; }
    wxWindow* GetWindow() const override { return m_window; }

private:
    wxWindow* m_window;
    wxBitmap m_bitmap;
    std::unique_ptr<wxMemoryDC> m_dc;
    std::unique_ptr<WxPainter> m_painter;
};

} // namespace

ISysWindow* CreateWrapperForWx(wxWindow* window)
{
    if (!window)
        return nullptr;
    // The first call inserts a null entry, which the next line fills. Later calls find the same
    // wrapper.
    WxSysWindow*& wrapper = wrappers()[window];
    if (!wrapper)
        wrapper = new WxSysWindow(window);
    return wrapper;
}

} // namespace zindel_61
