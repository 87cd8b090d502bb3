// The assembly model's rows of a long function, whose addresses and labels are read in pieces on
// oneTBB's workers: each row stands where a read in order puts it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/model_assembly.h"
#include "viewmodels/assembly_rows.h"

using namespace brisel_test;
using brisel_2_9::ModelAssembly;

namespace {

constexpr std::uint64_t kNone = ModelAssembly::kNoJumpTarget;

} // namespace

TEST(AssemblyRows, ALongFunctionGetsTheRowsOfAShortOne)
{
    // Enough instructions to be read in pieces side by side: labels and separators fall on the
    // pieces' edges and inside them, and each row stands where one read in order puts it.
    constexpr std::uint64_t kCount = 40000;
    std::vector<Instruction> code;
    std::vector<ScriptedRange> ranges;
    std::vector<std::string> rows;
    for (std::uint64_t i = 0; i < kCount; ++i) {
        const bool range = i % 9000 == 0;
        const bool labelled = i % 777 == 0 || i == 8191 || i == 8192;
        code.push_back(at(0x1000 + 4 * i, labelled ? L"L" + std::to_wstring(i) : L""));
        if (range) {
            rows.push_back("R" + std::to_string(ranges.size()) + "@" + std::to_string(i));
            ranges.push_back({0x1000 + 4 * i, 4 * 9000});
        }
        if (labelled)
            rows.push_back("L@" + std::to_string(i));
        rows.push_back("I@" + std::to_string(i));
    }
    code[5].jumpTarget = 0x1000 + 4 * (kCount - 1); // the last instruction's start: a link
    code[6].jumpTarget = 0x1000 + 4 * kCount;       // just past it
    ModelAssembly model;
    model.setData(instructionRecords(code), rangeTarget(ranges));
    EXPECT_EQ(describeRows(model), rows);
    const int row5 = 1 + 1 + 5; // separator and label before instruction 0
    EXPECT_EQ(model.getRowAddress(row5), 0x1000u + 4 * 5);
    EXPECT_EQ(model.getRowJumpTarget(row5), 0x1000 + 4 * (kCount - 1));
    EXPECT_EQ(model.getRowJumpTarget(row5 + 1), kNone);
}
