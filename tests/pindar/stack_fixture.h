// A shown frame with a host window inside, as the pane gets it from the host, for tests of the
// in-place stack. Windows the tests destroy are gone before the next test starts.
#pragma once

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "support/wx_wait.h"

namespace brisel_test {

class StackFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "stack", wxPoint(20, 20), wxSize(600, 400));
        m_host = new wxPanel(m_frame);
        m_frame->Show();
    }

    void TearDown() override
    {
        if (wxFrame* frame = m_frame.get())
            frame->Destroy();
        EXPECT_TRUE(waitFor([this] { return !m_frame; }));
    }

    // Lets idle time run, where the stack destroys the windows it removed.
    static void pumpIdle()
    {
        for (int i = 0; i < 3; ++i)
            wxYield();
    }

    wxWeakRef<wxFrame> m_frame;
    wxPanel* m_host = nullptr;
};

} // namespace brisel_test
