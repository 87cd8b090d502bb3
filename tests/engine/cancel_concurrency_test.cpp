#include "engine/tiny_result_test.h"

#include <atomic>
#include <thread>

#include "tarn/result_writer.h"

using namespace tarn_1_18;
using namespace brisel_test;

namespace {

// Big enough that a grouped query polls its cancel check hundreds of times: one function of
// kInstructions 4-byte instructions and kSamples samples of one count metric, spread evenly.
constexpr int kInstructions = 4000;
constexpr int kSamples = 20000;

class LargerResult : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResultWriter w;
        ASSERT_EQ(w.create(m_dir.path().wstring(), L"larger"), TN_OK);
        const auto metric = w.addMetric({L"Count", L"Count", HT_COUNT, VT_INTEGER, 0, std::nullopt});
        m_module = w.addModule(L"m", L"/m");
        const auto thread = w.addThread(1, L"t");
        w.addCodeRange(w.addFunctionInstance(w.addFunction(L"f", 0, 0, 0), m_module), range());
        for (int i = 0; i < kInstructions; ++i)
            w.addInstruction({m_module, std::uint64_t(i) * 4, 4, L"nop", L"", std::nullopt, 0, 0});
        for (int i = 0; i < kSamples; ++i)
            w.addSample(thread, m_module, std::uint64_t(i * 4 % (kInstructions * 4) + i % 4), metric, 1);
        ASSERT_EQ(w.commit(), TN_OK) << utf8(w.errorText());
        ASSERT_EQ(Result::open(m_dir.path().wstring(), m_result), TN_OK);
    }
    CodeRange range() const { return {m_module, 0, kInstructions * 4}; }

    TempDir m_dir;
    std::int64_t m_module = 0;
    std::unique_ptr<Result> m_result;
};

// A cancel check that answers true from its n-th poll on and counts every poll.
struct CancelAfter {
    int firesAt;
    std::shared_ptr<int> polls = std::make_shared<int>(0);
    cancel_check_t check() const
    {
        return [n = firesAt, polls = polls] { return ++*polls >= n; };
    }
};

} // namespace

TEST_F(LargerResult, CancelledBeforeTheQueryStartsNothingRuns)
{
    const CancelAfter now{1};
    GroupedMetrics metrics;
    EXPECT_EQ(m_result->queryMetrics({GB_ADDRESS, {range()}, 0, {}, {}}, metrics, now.check()), TN_CANCELLED);
    EXPECT_TRUE(metrics.rows.empty());
    std::vector<Instruction> insns;
    EXPECT_EQ(m_result->getInstructions(range(), insns, now.check()), TN_CANCELLED);
    EXPECT_TRUE(insns.empty());
    std::vector<FunctionInstance> instances;
    EXPECT_EQ(m_result->findFunctionInstances(L"f", instances, now.check()), TN_CANCELLED);
    EXPECT_TRUE(instances.empty());
}

TEST_F(LargerResult, CancelledWhileRunningStopsAtTheNextPoll)
{
    const CancelAfter third{3};
    GroupedMetrics metrics;
    EXPECT_EQ(m_result->queryMetrics({GB_LINE, {range()}, 0, {}, {}}, metrics, third.check()), TN_CANCELLED);
    EXPECT_EQ(*third.polls, 3); // the check before the start, then two polls inside SQLite
    EXPECT_TRUE(metrics.rows.empty());

    const CancelAfter second{2};
    std::vector<Instruction> insns;
    EXPECT_EQ(m_result->getInstructions(range(), insns, second.check()), TN_CANCELLED);
    EXPECT_EQ(*second.polls, 2);
    EXPECT_TRUE(insns.empty());

    // The same thread's connection answers the next query in full.
    const CancelAfter never{1 << 30};
    ASSERT_EQ(m_result->queryMetrics({GB_ADDRESS, {range()}, 0, {}, {}}, metrics, never.check()), TN_OK);
    EXPECT_GT(*never.polls, 10);
    ASSERT_EQ(metrics.rows.size(), std::size_t(kInstructions));
    EXPECT_EQ(metrics.rows.front().values[0],
              olmix2::variant_t(static_cast<unsigned long long>(kSamples / kInstructions)));
}

TEST_F(LargerResult, CancellingOneThreadLeavesAnotherThreadsQueryAlone)
{
    status_t cancelled = TN_OK;
    status_t finished = TN_CANCELLED;
    std::size_t rows = 0;
    std::thread a([&] {
        GroupedMetrics out;
        cancelled = m_result->queryMetrics({GB_ADDRESS, {range()}, 0, {}, {}}, out, CancelAfter{2}.check());
    });
    std::thread b([&] {
        GroupedMetrics out;
        finished = m_result->queryMetrics({GB_ADDRESS, {range()}, 0, {}, {}}, out, CancelAfter{1 << 30}.check());
        rows = out.rows.size();
    });
    a.join();
    b.join();
    EXPECT_EQ(cancelled, TN_CANCELLED);
    EXPECT_EQ(finished, TN_OK);
    EXPECT_EQ(rows, std::size_t(kInstructions));
}

using ConcurrentReaders = TinyResultTest;

TEST_F(ConcurrentReaders, TwoThreadsReadOneResultAtOnce)
{
    const MetricQuery byAddress{GB_ADDRESS, {{m_ids.module, tiny::kAddStart, tiny::kSpinEnd}}, 0, {}, {}};
    const MetricQuery byLine{GB_LINE, {}, m_ids.sourceFile, {}, {}};
    GroupedMetrics expectedAddress, expectedLine;
    ASSERT_EQ(m_result->queryMetrics(byAddress, expectedAddress), TN_OK);
    ASSERT_EQ(m_result->queryMetrics(byLine, expectedLine), TN_OK);

    constexpr int kRounds = 50;
    std::atomic<int> mismatches{0};
    auto reader = [&] {
        for (int i = 0; i < kRounds; ++i) {
            GroupedMetrics address, line;
            std::vector<Instruction> insns;
            if (m_result->queryMetrics(byAddress, address) != TN_OK || dump(address) != dump(expectedAddress) ||
                m_result->queryMetrics(byLine, line) != TN_OK || dump(line) != dump(expectedLine) ||
                m_result->getInstructions({m_ids.module, 0, 0x10000}, insns) != TN_OK ||
                insns.size() != std::size_t(tiny::kInstructionCount))
                ++mismatches;
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    first.join();
    second.join();
    EXPECT_EQ(mismatches.load(), 0);
}
