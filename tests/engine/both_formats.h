// A result in the format the writer makes and its copy in the first format (no stored sums, read
// from the samples), and a query run on each, for tests that compare the two answers.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/tiny_result_test.h"
#include "support/first_format.h"
#include "tarn/result.h"
#include "tarn/schema.h"

namespace brisel_test {

inline std::unique_ptr<tarn_1_18::Result> openResult(const std::filesystem::path& directory)
{
    std::unique_ptr<tarn_1_18::Result> result;
    EXPECT_EQ(tarn_1_18::Result::open(directory.wstring(), result), tarn_1_18::TN_OK) << directory;
    return result;
}

// Both formats of one result, and a query run on each.
struct BothFormats {
    std::unique_ptr<tarn_1_18::Result> stored, scanned;

    void open(const std::filesystem::path& written, const std::filesystem::path& firstFormat)
    {
        ASSERT_EQ(copyAsFirstFormat(written, firstFormat), "");
        stored = openResult(written);
        scanned = openResult(firstFormat);
        ASSERT_TRUE(stored && scanned);
        EXPECT_EQ(stored->get_database()->formatVersion(), tnb_1_18::schema::kFormatVersion);
        EXPECT_EQ(scanned->get_database()->formatVersion(), 1);
    }
    // Answers whether the query found anything.
    bool expectSame(const tarn_1_18::MetricQuery& query, const std::string& what) const
    {
        tarn_1_18::GroupedMetrics fromSums, fromSamples;
        EXPECT_EQ(stored->queryMetrics(query, fromSums), tarn_1_18::TN_OK) << what;
        EXPECT_EQ(scanned->queryMetrics(query, fromSamples), tarn_1_18::TN_OK) << what;
        EXPECT_EQ(dump(fromSums), dump(fromSamples)) << what;
        return !fromSums.rows.empty();
    }
};

} // namespace brisel_test
