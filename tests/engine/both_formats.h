// A result in the format the writer makes and its copy in the first format (no stored sums, read
// from the samples), and a query run on each, for tests that compare the two answers.
#pragma once

#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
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

// Whether two answers render the same in dump(), found without rendering them: rows of long
// queries are many, and rendering them all is most of a comparison's time. Equal numbers render
// alike (doubles equal bit for bit: 0 and -0 are printed apart); only two doubles that differ are
// rendered, as dump() prints them, to compare.
inline bool sameAsDumped(const tarn_1_18::GroupedMetrics& a, const tarn_1_18::GroupedMetrics& b)
{
    if (a.rows.size() != b.rows.size())
        return false;
    const auto printed = [](double value) {
        std::ostringstream text;
        text << value;
        return text.str();
    };
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        const tarn_1_18::MetricRow &x = a.rows[r], &y = b.rows[r];
        if (x.group != y.group || x.key != y.key || x.values.size() != y.values.size())
            return false;
        for (std::size_t v = 0; v < x.values.size(); ++v) {
            const olmix2::variant_t &p = x.values[v], &q = y.values[v];
            if (p.isEmpty() || q.isEmpty()) {
                if (p.isEmpty() != q.isEmpty())
                    return false;
            } else if (p.tag() != q.tag()) {
                return false;
            } else if (p.tag() == olmix2::VT_U64) {
                if (p.asUInt64() != q.asUInt64())
                    return false;
            } else if (p.tag() == olmix2::VT_DOUBLE) {
                if (std::bit_cast<std::uint64_t>(p.asDouble()) != std::bit_cast<std::uint64_t>(q.asDouble()) &&
                    printed(p.asDouble()) != printed(q.asDouble()))
                    return false;
            }
        }
    }
    return true;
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
        if (!sameAsDumped(fromSums, fromSamples)) {
            EXPECT_EQ(dump(fromSums), dump(fromSamples)) << what;
        }
        return !fromSums.rows.empty();
    }
};

} // namespace brisel_test
