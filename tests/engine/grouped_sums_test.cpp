// Grouped sums where a wrong sum would hide: integer samples of one instruction from two threads
// (asked for every thread, for both, for one), a parent metric over two integer leaves, and the
// samples at the end address of an instruction, with and without a gap after it.
#include "engine/tiny_result_test.h"
#include "support/sums_result.h"

using namespace tarn_1_18;
using namespace brisel_test;
using Lines = std::vector<std::string>;

namespace {

class GroupedSums : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto dir = m_dir.path() / "sums";
        ASSERT_EQ(sums::write(dir, m_ids), TN_OK);
        ASSERT_EQ(Result::open(dir.wstring(), m_result), TN_OK);
    }
    Lines run(MetricQuery query)
    {
        GroupedMetrics out;
        EXPECT_EQ(m_result->queryMetrics(query, out), TN_OK);
        return dump(out);
    }
    std::string one() const { return std::to_string(m_ids.one); }

    TempDir m_dir;
    sums::Ids m_ids;
    std::unique_ptr<Result> m_result;
};

} // namespace

TEST_F(GroupedSums, IntegerSamplesOfTwoThreadsAdd)
{
    const CodeRange code{m_ids.one, 0x0, 0x100};
    const std::vector<std::int64_t> columns{m_ids.loads, m_ids.events, m_ids.time};
    struct Case {
        const char* what;
        std::vector<std::int64_t> threads;
        Lines expected;
    } cases[] = {
        {"every thread", {}, {one() + "/0x10: u12 u15 d0.75", one() + "/0x24: - u2 -"}},
        {"both threads", {m_ids.first, m_ids.second}, {one() + "/0x10: u12 u15 d0.75", one() + "/0x24: - u2 -"}},
        {"the second thread first",
         {m_ids.second, m_ids.first},
         {one() + "/0x10: u12 u15 d0.75", one() + "/0x24: - u2 -"}},
        {"one thread", {m_ids.first}, {one() + "/0x10: u5 u8 d0.5"}},
        {"the other thread", {m_ids.second}, {one() + "/0x10: u7 u7 d0.25", one() + "/0x24: - u2 -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run({GB_ADDRESS, {code}, 0, c.threads, columns}), c.expected);
    }
}

TEST_F(GroupedSums, TheEndAddressOfAnInstructionBelongsToTheNextOneOnly)
{
    // 0x14 ends the instruction at 0x10 and lies in a gap: its Loads 100 count for no
    // instruction. 0x24 ends the one at 0x20 and starts the next: its Stores count there.
    const Lines expected{one() + "/0x10: u12 u3", one() + "/0x24: - u2"};
    EXPECT_EQ(run({GB_ADDRESS, {{m_ids.one, 0x0, 0x100}}, 0, {}, {m_ids.loads, m_ids.stores}}), expected);
    // Asked for the gap alone, nothing is there.
    EXPECT_EQ(run({GB_ADDRESS, {{m_ids.one, 0x14, 0x20}}, 0, {}, {m_ids.loads}}), Lines{});
    // The binary's total still counts the sample (it was taken in that binary).
    EXPECT_EQ(run({GB_MODULE, {}, 0, {}, {m_ids.loads}}),
              (Lines{one() + "/0x0: u112", std::to_string(m_ids.two) + "/0x0: u10",
                     std::to_string(m_ids.otherOne) + "/0x0: u9"}));
}
