// The window and width that an in-place stack offers to the bodies of its items: the pane's text
// bodies and the file search's panel are created on that window and fit their text to that width.
// A small value, passed by copy; it owns nothing.
#pragma once

class wxWindow;

namespace pindar_1_0 {

class InplaceControlParent {
public:
    InplaceControlParent() noexcept = default;
    InplaceControlParent(wxWindow* window, int width) noexcept : m_window(window), m_width(width) {}

    // Null for a stack that has no window (created without a parent).
    wxWindow* getWindow() const noexcept { return m_window; }
    // Pixels available to a body in the stack's item column.
    int getWidth() const noexcept { return m_width; }

private:
    wxWindow* m_window = nullptr;
    int m_width = 0;
};

} // namespace pindar_1_0
