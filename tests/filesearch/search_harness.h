// What the headless file-search tests share: the test's thread playing the GUI thread (it runs the
// GUI tasks scheduleGUITask is given and the first and last steps of the published tasks, while
// each main step runs on a thread of its own, as the host runs them), and a configuration whose
// load asks the file finder for a file it cannot find, as the real configuration's provider does.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "filesearch/file_finder_callbacks.h"
#include "filesearch/task_file_search.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "support/fake_configuration.h"
#include "trovel/file_finder.h"
#include "vantri/gui_task.h"

namespace brisel_test {

class GuiThread : public olmix2::subscriber_base_t {
public:
    explicit GuiThread(brisel_2_9::Manager& manager)
    {
        manager.m_runTaskRequested.connect(this, &GuiThread::onRunTask);
        m_previousQueue = vantri_1_4::setGUITaskQueue([this](const brisel_2_9::sptr_t<vantri_1_4::IGUITask>& task) {
            std::lock_guard lock(m_mutex);
            m_guiTasks.push_back(task);
            return true;
        });
    }
    ~GuiThread() override
    {
        vantri_1_4::setGUITaskQueue(m_previousQueue);
        // A test that stopped early leaves main steps running: their tasks are cancelled, which
        // ends a file-search wait. A step that still does not end within the bound (a lost
        // wake-up) fails the test instead of hanging the run; its thread is let go, and what it
        // borrows stays alive for it.
        for (Running& running : m_running)
            running.task->cancel();
        const auto deadline = std::chrono::steady_clock::now() + kEndBound;
        for (Running& running : m_running) {
            while (!running.done->load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (running.done->load()) {
                running.thread.join();
                continue;
            }
            ADD_FAILURE() << "a main step still runs " << kEndBound.count() << " s after its task was cancelled";
            running.thread.detach();
            static auto* const abandoned = new std::vector<brisel_2_9::sptr_t<vantri_1_4::IServiceTask>>;
            abandoned->push_back(running.task);
        }
    }
    GuiThread(const GuiThread&) = delete;
    GuiThread& operator=(const GuiThread&) = delete;

    // One round of GUI-thread work; answers whether anything ran.
    bool pump()
    {
        bool ran = false;
        std::deque<brisel_2_9::sptr_t<vantri_1_4::IGUITask>> guiTasks;
        {
            std::lock_guard lock(m_mutex);
            guiTasks.swap(m_guiTasks);
        }
        for (const auto& task : guiTasks) {
            task->doTask();
            ++m_guiTasksRun;
            ran = true;
        }
        guiTasks.clear();
        while (!m_published.empty()) {
            const brisel_2_9::sptr_t<vantri_1_4::IServiceTask> task = m_published.front();
            m_published.pop_front();
            task->preStartInGUIThread();
            auto done = std::make_shared<std::atomic<bool>>(false);
            // The thread borrows the task: the GUI thread keeps it until the last step, so the task
            // is never released last on the service thread.
            vantri_1_4::IServiceTask* borrowed = task.get();
            m_running.push_back(Running{task, std::thread([borrowed, done] {
                                            borrowed->doTaskInServiceThread();
                                            done->store(true);
                                        }),
                                        done});
            ran = true;
        }
        for (auto it = m_running.begin(); it != m_running.end();) {
            if (!it->done->load()) {
                ++it;
                continue;
            }
            it->thread.join();
            const brisel_2_9::sptr_t<vantri_1_4::IServiceTask> task = it->task;
            it = m_running.erase(it);
            task->postStopInGUIThread();
            ran = true;
        }
        return ran;
    }

    // Pumps until pred holds; false when it still does not after the time given.
    bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (!pump())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // Every published task has run all its steps and no GUI task waits.
    bool idle() const
    {
        std::lock_guard lock(m_mutex);
        return m_published.empty() && m_running.empty() && m_guiTasks.empty();
    }
    bool drain(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return pumpUntil([this] { return idle(); }, limit);
    }
    std::size_t runningMainSteps() const { return m_running.size(); }
    // The GUI tasks run so far (the questions shown, for the file search).
    std::size_t guiTasksRun() const { return m_guiTasksRun; }

private:
    static constexpr std::chrono::seconds kEndBound{10};

    struct Running {
        brisel_2_9::sptr_t<vantri_1_4::IServiceTask> task;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Never inside the emission that published the task: the pane holds its locks there.
    void onRunTask(brisel_2_9::sptr_t<vantri_1_4::IServiceTask> task, std::wstring, int)
    {
        m_published.push_back(task);
    }

    mutable std::mutex m_mutex;
    std::deque<brisel_2_9::sptr_t<vantri_1_4::IGUITask>> m_guiTasks;
    std::deque<brisel_2_9::sptr_t<vantri_1_4::IServiceTask>> m_published;
    std::list<Running> m_running;
    vantri_1_4::GUITaskQueue m_previousQueue;
    std::size_t m_guiTasksRun = 0;
};

// Its load asks the finder for a file that is nowhere; the finder's no-files-found callback is
// this configuration's FileSearchCallback, so the question reaches the pane as a real one does.
class AskingConfiguration : public FakeConfiguration {
public:
    AskingConfiguration(brisel_2_9::Manager& manager, TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> finder,
                        int fileType = TV_2_8::FILE_TYPE_SOURCE, std::wstring wanted = L"/gone/kernels.c")
        : FakeConfiguration(manager), m_finder(std::move(finder)), m_fileType(fileType), m_wanted(std::move(wanted)),
          m_client(L"asking." + std::to_wstring(getInstanceId()))
    {
        showSource(L"/src/kernels.c");
        m_finder->setNoFilesFoundCallback(m_client.c_str(), &m_search);
        m_search.setContext(this, nullptr, m_finder->getSearchDirContainer(), m_finder->getSearchHistory());
        ++s_alive;
    }

    void fillPaneData(vantri_1_4::ICancelable& task) override
    {
        if (task.isCanceled())
            return;
        m_search.m_showAssembly = true;
        const TV_2_8::ObjectPtr<TV_2_8::IValidFile> found =
            m_finder->findFile(m_client.c_str(), m_fileType, m_wanted.c_str(), L"second", L"third");
        std::lock_guard lock(m_mutex);
        m_found = found ? std::wstring(found->getPath()) : std::wstring();
        m_showAssemblyAfter = m_search.m_showAssembly;
        ++m_asked;
    }
    // As the real configuration's: a cancelled load asks nobody.
    void cancel() override
    {
        m_canceled = true;
        m_search.cancelQuestion();
    }
    bool isCanceled() const override { return m_canceled; }
    // The service thread reads the pane while the GUI thread may drop it: guarded.
    void setAssociatedPane(brisel_2_9::sptr_t<brisel_2_9::PaneImpl> pane) override
    {
        std::lock_guard lock(m_mutex);
        m_pane = std::move(pane);
    }
    brisel_2_9::sptr_t<brisel_2_9::PaneImpl> getAssociatedPane() override
    {
        std::lock_guard lock(m_mutex);
        return m_pane;
    }

    // What the last finished load got from the finder.
    std::wstring found() const
    {
        std::lock_guard lock(m_mutex);
        return m_found;
    }
    bool showAssemblyAfter() const
    {
        std::lock_guard lock(m_mutex);
        return m_showAssemblyAfter;
    }
    int asked() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    // The finder's search list is not handed to the callback (the history still is).
    void dropSearchDirectories() { m_search.setContext(this, nullptr, {}, m_finder->getSearchHistory()); }

    static int alive() { return s_alive.load(); }

protected:
    ~AskingConfiguration() override
    {
        m_finder->removeClient(m_client.c_str());
        --s_alive;
    }

private:
    TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> m_finder;
    int m_fileType;
    std::wstring m_wanted;
    std::wstring m_client;
    brisel_2_9::FileSearchCallback m_search;
    std::atomic<bool> m_canceled{false};
    mutable std::mutex m_mutex;
    brisel_2_9::sptr_t<brisel_2_9::PaneImpl> m_pane;
    std::wstring m_found;
    bool m_showAssemblyAfter = true;
    int m_asked = 0;
    static inline std::atomic<int> s_alive{0};
};

// The question a pane holds, as the file search's own type.
inline brisel_2_9::sptr_t<brisel_2_9::TaskFileSearch> questionOf(const brisel_2_9::sptr_t<brisel_2_9::PaneImpl>& pane)
{
    return olmix2::static_sptr_cast<brisel_2_9::TaskFileSearch>(pane->getFileSearchTask());
}

} // namespace brisel_test
