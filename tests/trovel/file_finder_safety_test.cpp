// The file finder between threads and at the edges of the user's folders: the provider looks a
// client's manipulator up on the service thread while the GUI thread drops manipulators and
// withdraws clients, and a recorded path may try to lead a search out of a search folder.
// Run under ThreadSanitizer too (make tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_files.h"
#include "trovel/file_finder.h"

using namespace TV_2_8;

namespace {

using Clock = std::chrono::steady_clock;

// A no-files-found callback that holds the finder's thread inside the call until released.
class BlockingCallback : public INoFilesFoundCallback {
public:
    ObjectPtr<IValidFile> onModuleNotFound(const wchar_t*, IFileValidator*, IInvalidFileIterator*,
                                           IValidFileIterator*) override
    {
        return hold();
    }
    ObjectPtr<IValidFile> onSymbolNotFound(const wchar_t*, const wchar_t*, const wchar_t*, IFileValidator*,
                                           IInvalidFileIterator*, IValidFileIterator*) override
    {
        return hold();
    }
    ObjectPtr<IValidFile> onSourceNotFound(const wchar_t*, const wchar_t*, const wchar_t*, IFileValidator*,
                                           IInvalidFileIterator*, IValidFileIterator*) override
    {
        return hold();
    }

    // Waits (bounded) until a call has entered.
    bool waitEntered()
    {
        std::unique_lock lock(m_mutex);
        return m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_entered; });
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }
    bool finished() const { return m_finished.load(); }

    // Runs inside the call, after it entered (a callback that withdraws its own client).
    std::function<void()> m_inside;

private:
    ObjectPtr<IValidFile> hold()
    {
        {
            std::unique_lock lock(m_mutex);
            m_entered = true;
            m_wake.notify_all();
            if (!m_inside)
                m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_released; });
        }
        if (m_inside)
            m_inside();
        m_finished = true;
        return ObjectPtr<IValidFile>();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_entered = false;
    bool m_released = false;
    std::atomic<bool> m_finished{false};
};

} // namespace

TEST(FinderThreads, ARegistryLookupNeverRevivesAManipulatorOnItsWayOut)
{
    // One thread keeps making and dropping the manipulator of a client while another keeps
    // looking the client up: a look-up that takes a reference after the count reached zero
    // frees the manipulator twice (seen by the address sanitizer).
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::thread lookups([&] {
        while (!stop) {
            if (ObjectPtr<ISearchManipulator> m = findManipulatorOfClient(L"quor.race")) {
                EXPECT_TRUE(m->hasClient(L"quor.race"));
                ++found;
            }
        }
    });
    const auto until = Clock::now() + std::chrono::milliseconds(1500);
    int rounds = 0;
    while (Clock::now() < until && (rounds < 20000 || found < 100)) {
        ObjectPtr<ISearchManipulator> m = createSearchManipulator();
        m->setQuiet(L"quor.race", true);
        ++rounds;
    }
    stop = true;
    lookups.join();
    EXPECT_GT(found.load(), 0) << "the look-ups never met a live manipulator";
    EXPECT_FALSE(findManipulatorOfClient(L"quor.race"));
}

TEST(FinderThreads, RemovingAClientWaitsForItsRunningCallback)
{
    BlockingCallback callback;
    ObjectPtr<ISearchManipulator> finder = createSearchManipulator();
    finder->setNoFilesFoundCallback(L"quor.1", &callback);
    std::thread service([&] { EXPECT_FALSE(finder->findFile(L"quor.1", FILE_TYPE_SOURCE, L"/gone/kernels.c")); });
    ASSERT_TRUE(callback.waitEntered());

    std::atomic<bool> removed{false};
    bool finishedWhenRemoved = false;
    std::thread gui([&] {
        finder->removeClient(L"quor.1");
        finishedWhenRemoved = callback.finished();
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(removed.load()) << "removeClient returned while the client's callback still ran";
    callback.release();
    gui.join();
    service.join();
    EXPECT_TRUE(finishedWhenRemoved);
    EXPECT_FALSE(finder->hasClient(L"quor.1"));
}

TEST(FinderThreads, ACallbackMayWithdrawItsOwnClient)
{
    BlockingCallback callback;
    ObjectPtr<ISearchManipulator> finder = createSearchManipulator();
    finder->setNoFilesFoundCallback(L"quor.1", &callback);
    callback.m_inside = [&] { finder->removeClient(L"quor.1"); };
    std::thread service([&] { finder->findFile(L"quor.1", FILE_TYPE_SOURCE, L"/gone/kernels.c"); });
    ASSERT_TRUE(callback.waitEntered());
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!callback.finished() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(callback.finished()) << "a callback withdrawing its own client waits for itself";
    service.join();
    EXPECT_FALSE(finder->hasClient(L"quor.1"));
}

namespace {

// Collects what the finder offered the client; takes nothing, so every candidate is listed.
class Offered : public IFilesFoundCallback {
public:
    ObjectPtr<IValidFile> onModuleFound(const wchar_t*, IValidFileIterator* found) override { return take(found); }
    ObjectPtr<IValidFile> onSymbolFound(const wchar_t*, const wchar_t*, const wchar_t*,
                                        IValidFileIterator* found) override
    {
        return take(found);
    }
    ObjectPtr<IValidFile> onSourceFound(const wchar_t*, const wchar_t*, const wchar_t*,
                                        IValidFileIterator* found) override
    {
        return take(found);
    }
    std::vector<std::wstring> paths;

private:
    ObjectPtr<IValidFile> take(IValidFileIterator* found)
    {
        found->reset();
        while (ObjectPtr<IValidFile> f = found->next())
            paths.push_back(f->getPath());
        return ObjectPtr<IValidFile>();
    }
};

} // namespace

TEST(FinderFolders, TailsOfARecordedPathStayInsideTheSearchFolder)
{
    brisel_test::TempDir dir;
    std::filesystem::create_directories(dir.file("search/src"));
    std::filesystem::create_directories(dir.file("secret"));
    brisel_test::writeBytes(dir.file("secret/kernels.c"), "outside");
    brisel_test::writeBytes(dir.file("search/src/kernels.c"), "inside");
    brisel_test::writeBytes(dir.file("search/kernels.c"), "inside too");
    const std::wstring inside = dir.wfile("search/src/kernels.c");
    const std::wstring top = dir.wfile("search/kernels.c");

    struct Case {
        const wchar_t* recorded;
        std::vector<std::wstring> offered;
    } cases[] = {
        // ".." leads from the search folder to its parent's "secret": never tried there.
        {L"/build/../../secret/kernels.c", {top}},
        {L"/../secret/kernels.c", {top}},
        // "." and ".." that stay inside are normalised away.
        {L"/build/./src/../src/kernels.c", {inside, top}},
        {L"C:\\work\\.\\src\\kernels.c", {inside, top}},
        {L"/build/src/kernels.c/..", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recorded, c.recorded + std::wcslen(c.recorded)));
        Offered offered;
        ObjectPtr<ISearchManipulator> finder = createSearchManipulator();
        finder->setUseRecordedPath(L"quor.1", false);
        finder->setFilesFoundCallback(L"quor.1", &offered);
        finder->setQuiet(L"quor.1", true);
        finder->getSearchDirContainer()->addDirectory(FILE_TYPE_SOURCE, dir.wfile("search").c_str(), 0, 0);
        finder->findFile(L"quor.1", FILE_TYPE_SOURCE, c.recorded);
        EXPECT_EQ(offered.paths, c.offered);
        finder->removeClient(L"quor.1");
    }
}

TEST(FinderFolders, ARecordedPathThatIsABareNameIsNotLookedUpInTheWorkingDirectory)
{
    brisel_test::TempDir dir;
    brisel_test::writeBytes(dir.file("kernels.c"), "a stray file");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Offered offered;
    ObjectPtr<ISearchManipulator> finder = createSearchManipulator();
    finder->setFilesFoundCallback(L"quor.1", &offered);
    finder->setQuiet(L"quor.1", true);
    for (const wchar_t* recorded : {L"kernels.c", L"./kernels.c"})
        EXPECT_FALSE(finder->findFile(L"quor.1", FILE_TYPE_SOURCE, recorded)) << std::wcslen(recorded);
    EXPECT_TRUE(offered.paths.empty());
    // The same file by its absolute path is found.
    finder->findFile(L"quor.1", FILE_TYPE_SOURCE, dir.wfile("kernels.c").c_str());
    EXPECT_EQ(offered.paths, std::vector<std::wstring>{dir.wfile("kernels.c")});
    finder->removeClient(L"quor.1");
    std::filesystem::current_path(previous);
}
