#include <gtest/gtest.h>

#include "support/bounded_wait.h"
#include "support/test_task.h"

#include <atomic>
#include <thread>

#include "configuration/progress.h"
#include "core/type_ids.h"

using namespace brisel_2_9;

namespace {

using Task = brisel_test::TestTask;

} // namespace

TEST(Progress, AnswersFromTheStoredTaskOnly)
{
    sptr_t<Progress> progress(new Progress);
    EXPECT_FALSE(progress->isCanceled());

    Task task;
    progress->setCancelable(&task);
    EXPECT_FALSE(progress->isCanceled());
    task.cancel();
    progress->onProgressStart(10);
    progress->onProgressStep(5);
    progress->onProgressEnd();
    EXPECT_TRUE(progress->isCanceled());

    progress->setCancelable(nullptr);
    EXPECT_FALSE(progress->isCanceled()); // the task stays cancelled, but it is no longer asked
}

TEST(Progress, ScopeClearsTheTaskOnEveryWayOut)
{
    sptr_t<Progress> progress(new Progress);
    Task task;
    task.cancel();
    try {
        ProgressScope scope(progress.get(), &task);
        EXPECT_TRUE(progress->isCanceled());
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
    }
    EXPECT_FALSE(progress->isCanceled());
}

TEST(Progress, DistinctObjectsDoNotShareACancel)
{
    sptr_t<Progress> a(new Progress), b(new Progress);
    Task ta, tb;
    a->setCancelable(&ta);
    b->setCancelable(&tb);
    ta.cancel();
    EXPECT_TRUE(a->isCanceled());
    EXPECT_FALSE(b->isCanceled());
}

TEST(Progress, ReadFromAnotherThreadWhileTheStepRuns)
{
    sptr_t<Progress> progress(new Progress);
    Task task;
    std::atomic<bool> sawTheCancel{false};
    std::thread provider([&] { sawTheCancel = brisel_test::waitUntil([&] { return progress->isCanceled(); }); });
    {
        ProgressScope scope(progress.get(), &task);
        task.cancel();
        provider.join();
    }
    EXPECT_TRUE(sawTheCancel) << "the provider's thread never saw the step cancelled";
    EXPECT_FALSE(progress->isCanceled());
    olmix2::variant_bag_t bag;
    registerProgressType(bag, progress);
    olmix2::notype_ptr_t typed;
    ASSERT_TRUE(bag.get(L"quor::propIProgress", typed));
    EXPECT_EQ(typed.as<quor4_2::IProgress>(progressTypeId()), progress.get());
}
