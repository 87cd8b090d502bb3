// A pane in a frame of its own, with a manager whose state-changed signal the test counts.
#pragma once

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "support/fake_configuration.h"
#include "support/fake_sub_pane.h"
#include "support/wx_wait.h"

namespace brisel_test {

class PaneFixture : public ::testing::Test, public olmix2::subscriber_base_t {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "pane", wxPoint(0, 0), wxSize(640, 480));
        m_frame->Show();
        m_manager = brisel_2_9::Manager::createManager(m_frame);
        m_manager->m_paneStateChanged.connect(this, &PaneFixture::onStateChanged);
        m_pane = m_manager->createPane(m_frame, nullptr, L"pane1");
        m_impl = brisel_2_9::toPaneImpl(m_pane);
    }
    void TearDown() override
    {
        m_impl.reset();
        m_pane.reset();
        m_manager.reset();
        m_frame->Destroy();
        waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
    }
    void onStateChanged(brisel_2_9::sptr_t<brisel_2_9::Pane>) { ++m_notified; }

    // A configuration that shows a source file, installed as the pane's.
    brisel_2_9::sptr_t<FakeConfiguration> installConfiguration()
    {
        brisel_2_9::sptr_t<FakeConfiguration> c(new FakeConfiguration(*m_manager));
        c->showSource(L"/src/kernels.c");
        m_impl->setConfiguration(c);
        return c;
    }

    // A frame with one sub-pane, as a successful load leaves it.
    FakeSubPane* fillFrame(FakeSubPane::Kind kind = FakeSubPane::Kind::TABULAR)
    {
        m_impl->createGUI(L"kernels.c");
        auto* sub = new FakeSubPane(m_impl->getContentPanel(), kind);
        m_impl->addSubPane(sub);
        m_impl->layoutSubPanes();
        return sub;
    }

    wxFrame* m_frame = nullptr;
    brisel_2_9::sptr_t<brisel_2_9::Manager> m_manager;
    brisel_2_9::sptr_t<brisel_2_9::Pane> m_pane;
    brisel_2_9::sptr_t<brisel_2_9::PaneImpl> m_impl;
    int m_notified = 0;
};

} // namespace brisel_test
