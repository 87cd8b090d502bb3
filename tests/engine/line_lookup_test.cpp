// Finding where the code of a source line starts, from the index by line.
#include "engine/tiny_result_test.h"

using namespace tarn_1_18;

namespace brisel_test {
namespace {

using LineLookupTest = TinyResultTest;

TEST_F(LineLookupTest, TheFirstInstructionOfTheGreatestLineNotPastTheAskedOne)
{
    const struct {
        std::uint64_t line;
        status_t status;
        std::uint64_t rva;
    } cases[] = {
        // No code before line 2.
        {1, TN_NOT_FOUND, 0},
        // Two instructions on line 2, three on line 8: the first of them.
        {2, TN_OK, 0x1000},
        {8, TN_OK, 0x1024},
        {3, TN_OK, 0x1004},
        // Lines 5 and 6 have no code: line 4's; line 9 has none either: line 8's.
        {6, TN_OK, 0x100b},
        {9, TN_OK, 0x1024},
        // Past the end, and beyond what SQLite holds: the last line with code.
        {1000, TN_OK, 0x102b},
        {~0ull, TN_OK, 0x102b},
        {0, TN_NOT_FOUND, 0},
    };
    for (const auto& c : cases) {
        std::int64_t module = -1;
        std::uint64_t rva = 0;
        EXPECT_EQ(m_result->findInstructionForLine(m_ids.sourceFile, c.line, module, rva), c.status) << c.line;
        if (c.status == TN_OK) {
            EXPECT_EQ(module, m_ids.module) << c.line;
            EXPECT_EQ(rva, c.rva) << c.line;
        }
    }
    std::int64_t module = -1;
    std::uint64_t rva = 0;
    EXPECT_EQ(m_result->findInstructionForLine(m_ids.sourceFile + 100, 8, module, rva), TN_NOT_FOUND);
}

} // namespace
} // namespace brisel_test
