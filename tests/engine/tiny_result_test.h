// Test base for the engine tests: writes the tiny result into a temporary folder and opens it;
// dump() renders grouped metric rows as text so whole answers compare in one expectation.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sova/strings.h"
#include "support/result_fixture.h"
#include "support/test_files.h"
#include "tarn/result.h"

namespace brisel_test {

inline std::string utf8(const std::wstring& text)
{
    return SOVA_2_9::strings::utf16_to_utf8(text);
}

// One line per row: "group/0xkey: v v v", each value "u<n>" (unsigned 64-bit), "d<x>" (double) or
// "-" (no sample), so a wrong type shows as plainly as a wrong sum.
inline std::vector<std::string> dump(const tarn_1_18::GroupedMetrics& metrics, bool hexKeys = true)
{
    std::vector<std::string> lines;
    for (const auto& row : metrics.rows) {
        std::ostringstream line;
        line << row.group << '/';
        if (hexKeys)
            line << "0x" << std::hex << row.key << std::dec;
        else
            line << row.key;
        line << ':';
        for (const auto& value : row.values) {
            if (value.isEmpty())
                line << " -";
            else if (value.tag() == olmix2::VT_U64)
                line << " u" << value.asUInt64();
            else if (value.tag() == olmix2::VT_DOUBLE)
                line << " d" << value.asDouble();
            else
                line << " ?" << int(value.tag());
        }
        lines.push_back(line.str());
    }
    return lines;
}

class TinyResultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_resultDir = m_dir.path() / "tiny";
        std::wstring error;
        ASSERT_EQ(tiny::write(m_resultDir, m_ids, &error), tarn_1_18::TN_OK) << utf8(error);
        ASSERT_EQ(tarn_1_18::Result::open(directory(), m_result), tarn_1_18::TN_OK);
    }

    std::wstring directory() const { return SOVA_2_9::strings::utf8_to_utf16(m_resultDir.string()); }
    std::string group(std::int64_t id) const { return std::to_string(id); }

    TempDir m_dir;
    std::filesystem::path m_resultDir;
    tiny::Ids m_ids;
    std::unique_ptr<tarn_1_18::Result> m_result;
};

} // namespace brisel_test
