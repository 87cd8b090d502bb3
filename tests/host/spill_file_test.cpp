#include <gtest/gtest.h>

#include "host/make_result_test_util.h"
#include "make_result/spill_file.h"

using namespace brisel_make_result;
using namespace brisel_test;

TEST(SpillFile, RecordsComeBackAsWrittenAcrossTheBatches)
{
    // Records of every size, some larger than a batch, some cut by a batch's end; the last ones
    // still waiting in memory. The same records in memory alone.
    std::vector<std::string> records;
    for (std::size_t size : {0u, 1u, 17u, 1000u, (1u << 20) - 3, 1u << 20, 3u << 20, 5u})
        records.push_back(std::string(size, static_cast<char>('a' + records.size())));
    for (int i = 0; i < 30000; ++i)
        records.push_back(std::to_string(i * 7919));
    for (bool inFile : {true, false}) {
        TempDir scratch;
        SpillFile spill;
        std::string error;
        if (inFile) {
            ASSERT_TRUE(spill.open(scratch.path(), error)) << error;
        }
        for (const std::string& record : records)
            ASSERT_TRUE(spill.append(record, error)) << error;
        EXPECT_EQ(spill.count(), records.size());
        EXPECT_TRUE(entriesOf(scratch.path()).empty());
        for (int pass = 0; pass < 2; ++pass) {
            std::size_t next = 0;
            bool same = true;
            ASSERT_TRUE(spill.forEach(
                [&](std::string_view record) {
                    same = same && next < records.size() && record == records[next];
                    ++next;
                    return true;
                },
                error))
                << error;
            EXPECT_TRUE(same) << inFile;
            EXPECT_EQ(next, records.size()) << inFile;
        }
        // Reading stops where the caller says.
        std::size_t read = 0;
        EXPECT_FALSE(spill.forEach([&](std::string_view) { return ++read < 3; }, error));
        EXPECT_EQ(read, 3u);
    }
}

TEST(SpillFile, AFolderThatCannotHoldItIsNamed)
{
    TempDir scratch;
    SpillFile spill;
    std::string error;
    EXPECT_FALSE(spill.open(scratch.file("missing"), error));
    EXPECT_EQ(error,
              "cannot make a scratch file in " + scratch.file("missing").string() + ": No such file or directory");
}
