// The pane toolbar's window style as the toolkit gets it: horizontal, flat and without a border
// (not merely without the divider line).
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "subpane/toolbar.h"
#include "support/wx_wait.h"

namespace {

TEST(PaneToolBar, IsCreatedHorizontalFlatAndWithoutBorder)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "toolbar", wxPoint(0, 0), wxSize(300, 100));
    auto* toolBar = new brisel_2_9::ToolBar(frame, nullptr);
    const long style = toolBar->GetWindowStyleFlag();
    EXPECT_EQ(style & (wxTB_HORIZONTAL | wxTB_VERTICAL), wxTB_HORIZONTAL);
    EXPECT_EQ(style & wxTB_FLAT, wxTB_FLAT);
    EXPECT_EQ(style & wxBORDER_MASK, wxBORDER_NONE);
    EXPECT_EQ(style & wxTB_NODIVIDER, 0);
    EXPECT_EQ(toolBar->GetName(), wxToolBarNameStr);
    frame->Destroy();
    brisel_test::waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
}

} // namespace
