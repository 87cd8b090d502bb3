// The show-assembly answer: where the load goes and what the panes are asked to do, for the three
// places the assembly content can be: nowhere (the asking pane is not one of the manager's), in the
// asking pane itself, in another pane. Built twice: for panes without windows (the host's signals,
// the load task and the links), and with BRISEL_TEST_WINDOWS for panes in windows, where the
// in-place messages are checked too.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "configuration/configuration_data.h"
#include "configuration/tasks.h"
#include "core/messages.h"
#include "filesearch/task_file_search.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "pindar/inplace_static_text.h"
#include "support/fake_configuration.h"

#ifdef BRISEL_TEST_WINDOWS
#include <wx/frame.h>

#include "support/wx_wait.h"
#endif

using namespace brisel_2_9;

namespace {

// What the host is told, in order, with the panes named as the test names them.
class HostRecorder : public olmix2::subscriber_base_t {
public:
    explicit HostRecorder(Manager& manager)
    {
        manager.m_paneStateChanged.connect(this, &HostRecorder::onState);
        manager.m_paneActivationRequested.connect(this, &HostRecorder::onActivation);
        manager.m_paneCloseRequested.connect(this, &HostRecorder::onClose);
        manager.m_runTaskRequested.connect(this, &HostRecorder::onRunTask);
    }
    void name(const sptr_t<PaneImpl>& pane, const std::string& name) { m_names[pane.get()] = name; }

    std::vector<std::string> events;
    std::vector<sptr_t<vantri_1_4::IServiceTask>> published;

private:
    std::string nameOf(const sptr_t<Pane>& pane) { return m_names[pane.get()]; }
    void onState(sptr_t<Pane> pane) { events.push_back("state:" + nameOf(pane)); }
    void onActivation(sptr_t<Pane> pane) { events.push_back("activate:" + nameOf(pane)); }
    void onClose(sptr_t<Pane> pane) { events.push_back("close:" + nameOf(pane)); }
    void onRunTask(sptr_t<vantri_1_4::IServiceTask> task, std::wstring, int) { published.push_back(task); }

    std::map<const void*, std::string> m_names;
};

#ifdef BRISEL_TEST_WINDOWS
// The in-place items of a pane, top to bottom: title, and whether it is shown.
std::vector<std::pair<std::wstring, bool>> itemsOf(const sptr_t<PaneImpl>& pane)
{
    std::vector<std::pair<std::wstring, bool>> items;
    if (const auto& stack = pane->getMessageStack())
        for (std::size_t i = 0; i < stack->getItemCount(); ++i)
            items.emplace_back(stack->getItem(i)->getTitle(), stack->isItemShown(i));
    return items;
}
#endif

} // namespace

TEST(ShowAssembly, TheLoadGoesOnWhereTheAssemblyIsShownAndTheHostIsToldWhatToDo)
{
    enum where_t { NOWHERE, OWN_PANE, OTHER_PANE };
    struct Case {
        const char* what;
        where_t where;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        // The loading message's state signal, then the one after the note.
        {"no pane shows the assembly", NOWHERE, {"state:A", "state:A"}},
        {"the asking pane itself", OWN_PANE, {"state:A", "state:A"}},
        {"another pane", OTHER_PANE, {"activate:B", "close:A", "state:B", "state:B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxWindow* windowA = nullptr;
        wxWindow* windowB = nullptr;
#ifdef BRISEL_TEST_WINDOWS
        windowA = new wxFrame(nullptr, wxID_ANY, "A", wxPoint(0, 0), wxSize(500, 400));
        windowB = new wxFrame(nullptr, wxID_ANY, "B", wxPoint(500, 0), wxSize(500, 400));
#endif
        sptr_t<Manager> manager = Manager::createManager(windowA);
        HostRecorder host(*manager);

        // B was made first, so that it is the pane the manager finds for the assembly content.
        sptr_t<PaneImpl> paneB;
        sptr_t<brisel_test::FakeConfiguration> configurationB;
        if (c.where == OTHER_PANE) {
            paneB = toPaneImpl(manager->createPane(windowB, nullptr, L"B"));
            configurationB = new brisel_test::FakeConfiguration(*manager);
            configurationB->showAssembly(L"/bin/app");
            paneB->setConfiguration(configurationB);
            configurationB->setAssociatedPane(paneB);
            paneB->createGUI(L"app");
            host.name(paneB, "B");
        }
        const sptr_t<PaneImpl> paneA = c.where == NOWHERE
                                           ? toPaneImpl(PaneImpl::create(*manager, windowA, nullptr, L"A"))
                                           : toPaneImpl(manager->createPane(windowA, nullptr, L"A"));
        host.name(paneA, "A");
        sptr_t<brisel_test::FakeConfiguration> configuration(new brisel_test::FakeConfiguration(*manager));
        configuration->showSource(L"/src/kernels.c"); // the binary is /bin/app
        paneA->loadConfiguration(configuration);
        ASSERT_EQ(host.published.size(), 1u);
        const sptr_t<vantri_1_4::IServiceTask> load = host.published.front();
        load->preStartInGUIThread(); // the loading message

        sptr_t<TaskFileSearch> question(new TaskFileSearch(L"/src/kernels.c", nullptr, nullptr, nullptr, L"Missing",
                                                           FILE_KIND_SOURCE, paneA, true));
        paneA->setFileSearchTask(question);
        question->doTask();
        ASSERT_EQ(paneA->getState(), PANE_STATE_MESSAGE);
        host.events.clear();

        question->setShowAssembly(true);
        question->applyUserChoice();

        EXPECT_EQ(host.events, c.events);
        EXPECT_EQ(configuration->getDataDerived()->getDesc().getMode(), MODE_ASSEMBLY);
        EXPECT_FALSE(paneA->getFileSearchTask());
        EXPECT_TRUE(question->getAnswer().showAssembly);
        const sptr_t<PaneImpl> loading = c.where == OTHER_PANE ? paneB : paneA;
        EXPECT_EQ(loading->getLoadTask(), load);
        EXPECT_EQ(configuration->getAssociatedPane(), loading);
        EXPECT_EQ(loading->getConfiguration(), configuration);
        EXPECT_EQ(loading->getState(), PANE_STATE_LOADING);
        if (c.where == OTHER_PANE) {
            EXPECT_FALSE(paneA->getLoadTask());
            EXPECT_EQ(paneA->getState(), PANE_STATE_MESSAGE); // left as it was: the host closes it
        }
#ifdef BRISEL_TEST_WINDOWS
        const std::vector<std::pair<std::wstring, bool>> noteThenLoading = {{getMessage(L"sourceFileMissedText"), true},
                                                                            {getMessage(L"loadingHeaderText"), true}};
        EXPECT_EQ(itemsOf(loading), noteThenLoading);
        const auto* note =
            dynamic_cast<pindar_1_0::InplaceStaticText*>(loading->getMessageStack()->getItem(0)->getBody());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->getText(), L"/src/kernels.c");
        if (c.where == OTHER_PANE) {
            const std::vector<std::pair<std::wstring, bool>> unchanged = {{getMessage(L"loadingHeaderText"), false},
                                                                          {L"Missing", true}};
            EXPECT_EQ(itemsOf(paneA), unchanged);
            EXPECT_FALSE(paneB->getToolBar()) << "B left its content for the messages";
        }
#endif
        if (c.where == NOWHERE)
            paneA->close();
        else
            manager->deletePane(sptr_t<Pane>(paneA));
        if (paneB)
            manager->deletePane(sptr_t<Pane>(paneB));
        load->cancel();
        host.published.clear();
        question.reset();
#ifdef BRISEL_TEST_WINDOWS
        windowA->Destroy();
        windowB->Destroy();
        brisel_test::waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
#endif
    }
}
