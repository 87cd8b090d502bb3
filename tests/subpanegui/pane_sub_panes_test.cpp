// What the pane does with its sub-panes when the host destroys their windows first, and the
// configuration a sub-pane receives when the pane adds it.
#include <gtest/gtest.h>

#include "panegui/pane_fixture.h"

using namespace brisel_test;
using namespace brisel_2_9;

namespace {

class PaneSubPanes : public PaneFixture {};

} // namespace

TEST_F(PaneSubPanes, ASubPaneAddedAfterTheConfigurationGetsIt)
{
    sptr_t<FakeConfiguration> configuration = installConfiguration();
    FakeSubPane* sub = fillFrame();
    EXPECT_EQ(sub->getConfiguration().get(), configuration.get());
    // Without a configuration it receives none, and later the pane's next one.
    m_impl->setConfiguration(nullptr);
    auto* second = new FakeSubPane(m_impl->getContentPanel());
    m_impl->addSubPane(second);
    EXPECT_EQ(second->getConfiguration().get(), nullptr);
    m_impl->setConfiguration(configuration);
    EXPECT_EQ(second->getConfiguration().get(), configuration.get());
    EXPECT_EQ(sub->getConfiguration().get(), configuration.get());
}

TEST_F(PaneSubPanes, SubPanesTheHostDestroyedAreSkipped)
{
    sptr_t<FakeConfiguration> configuration = installConfiguration();
    FakeSubPane* first = fillFrame();
    auto* second = new FakeSubPane(m_impl->getContentPanel());
    m_impl->addSubPane(second);
    m_impl->onDataLoaded(configuration);
    second->setState(5);
    EXPECT_EQ(m_pane->getState(), 5);

    // The host's window tree takes the active one away.
    second->Destroy();
    EXPECT_EQ(m_impl->getActiveSubPane(), nullptr);
    EXPECT_EQ(m_impl->getSubPanes(), (std::vector<SubPaneBase*>{first}));
    EXPECT_EQ(m_pane->getState(), 0);
    m_pane->refreshView();
    m_impl->enableSubPanes(false);
    m_impl->setConfiguration(configuration);
    EXPECT_EQ(first->refreshCount(), 1);
    EXPECT_FALSE(first->enabledFlag());

    // And then the first one: DOI, refresh and teardown find nothing to touch.
    first->Destroy();
    EXPECT_TRUE(m_impl->getSubPanes().empty());
    DoiDescriptor doi;
    doi.m_bValid = true;
    m_pane->setDoi(doi);
    m_pane->refreshView();
    m_impl->enableSubPanes(true);
    m_impl->layoutSubPanes();
    m_impl->destroySubPanes();
    EXPECT_EQ(m_pane->getState(), PANE_STATE_LOADING);
    m_impl->switchToMessageMode();
}
