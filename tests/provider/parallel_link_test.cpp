// AggregatedRS on answers long enough to be linked onto the view in pieces on oneTBB's worker
// threads: the same records as the general linking, wherever the pieces meet.
#include "provider_test_util.h"

using namespace brisel_test;
using namespace quor4_2;

namespace {

std::vector<std::string> linked(const sptr_t<IRecordSet>& base, const sptr_t<IRecordSet>& metrics, bool byAddress,
                                bool sum)
{
    sptr_t<AggregatedRS> out(new AggregatedRS(base, 0, metrics, byAddress, sum));
    EXPECT_EQ(out->init(sptr_t<IProgress>(new TestProgress)), QR_OK);
    return rows(out);
}

} // namespace

TEST(ParallelLink, LongAnswersLinkAsTheGeneralWayDoes)
{
    // Answers long enough to be linked in pieces side by side: one place per instruction, and two
    // per instruction after a place before the view, so that pieces would start on the base
    // record on which the piece before ends.
    constexpr std::uint64_t kInstructions = 70000;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> instructions;
    for (std::uint64_t i = 0; i < kInstructions; ++i)
        instructions.push_back({16 + 4 * i, 4});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> onePerInstruction, twoPerInstruction = {{0, 1}};
    for (std::uint64_t i = 0; i < kInstructions; ++i) {
        onePerInstruction.push_back({16 + 4 * i, i + 1});
        twoPerInstruction.push_back({16 + 4 * i, i + 1});
        twoPerInstruction.push_back({16 + 4 * i + 2, 2 * i + 1});
    }
    const auto typedView = instructionsAt(instructions, true);
    const auto variantView = instructionsAt(instructions, false);
    for (const auto* answer : {&onePerInstruction, &twoPerInstruction})
        for (bool byAddress : {true, false})
            for (bool sum : {true, false}) {
                SCOPED_TRACE(std::to_string(answer->size()) + " places" + (byAddress ? " by address" : " exact") +
                             (sum ? " summed" : " first"));
                EXPECT_EQ(linked(typedView, keyedTyped(*answer), byAddress, sum),
                          linked(variantView, keyed(*answer), byAddress, sum));
            }
}
