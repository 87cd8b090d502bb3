// The naming rule: field names of the provider, column names of the column tree and DOI keys
// turn into one another for every metric, with one result and in difference mode.
#include "provider_test_util.h"

#include "quor/field_naming.h"

using namespace brisel_test;
using namespace quor4_2;

namespace {

struct KeyCase {
    const wchar_t* path;
    bool difference;
    const wchar_t* key;
};

// How the models rewrite field paths into column names, including their replacements.
const KeyCase kKeyCases[] = {
    {L"A", false, L"A"},
    {L"A:Self", false, L"A:%SelfTime"},
    {L"A:B:Total", false, L"A:%TotalTime:B"},
    {L"-1:X", false, L"%FormatterUnknown:X"},
    {L"A:B:", false, L"A:B"},
    {L"Self", false, L"Self"},
    {L":S", false, L"S"},
    {L"A:Self", true, L"A:Self"},
    {L"A:B:C", true, L"A:B:C"},
    {L"A:B:C:-1", true, L"A:C:%FormatterUnknown:B"},
};

TEST(FieldNaming, ColumnKeysOfFieldPaths)
{
    for (const KeyCase& c : kKeyCases)
        EXPECT_EQ(naming::columnKeyForFieldPath(c.path, c.difference), c.key)
            << utf8(c.path) << (c.difference ? " (difference)" : "");
}

TEST(FieldNaming, SelfTimeSuffixGoesBeforeTheDesignationInDifferenceMode)
{
    EXPECT_EQ(naming::withSelfTimeSuffix(L"CPUTime:SpinTime", false), L"CPUTime:SpinTime:%SelfTime");
    EXPECT_EQ(naming::withSelfTimeSuffix(L"CPUTime:SpinTime:Result 2", true), L"CPUTime:SpinTime:%SelfTime:Result 2");
    EXPECT_EQ(naming::withSelfTimeSuffix(L"Count", true), L"Count:%SelfTime");
}

TEST(FieldNaming, FieldNamesWithoutADesignationDoNotParseInDifferenceMode)
{
    std::wstring path;
    int index = 7;
    EXPECT_FALSE(naming::parseFieldName(L"CPUTime:SpinTime", true, path, index));
    EXPECT_FALSE(naming::parseFieldName(L"Result 1", true, path, index));
    EXPECT_FALSE(naming::parseFieldName(L"", false, path, index));
    ASSERT_TRUE(naming::parseFieldName(L"CPUTime:Result 2", true, path, index));
    EXPECT_EQ(path, L"CPUTime");
    EXPECT_EQ(index, 1);
}

class NamingRoundTrip : public ProviderCase {};

// Every metric field the provider answers becomes, through the models' rewrite, exactly the column
// name the rule gives for its metric and result, and that column name gives the DOI key back.
TEST_F(NamingRoundTrip, EveryMetricFieldOfOneAndOfTwoResults)
{
    for (const bool difference : {false, true}) {
        const auto records =
            query(recordSets(difference ? m_second.get() : nullptr), L"", kModuleLevel, L"bin_name", {});
        ASSERT_TRUE(records);
        const std::vector<std::string> names = fieldNames(records);
        ASSERT_EQ(names.size(), 1 + m_first->getMetrics().size() * (difference ? 2 : 1));
        std::size_t field = 1;
        for (const tarn_1_18::Metric& metric : m_first->getMetrics()) {
            for (int r = difference ? 0 : -1; r <= (difference ? 1 : -1); ++r, ++field) {
                const std::wstring name = records->getField(field)->getProperties().getText(kFieldNameProperty);
                SCOPED_TRACE(utf8(name));
                EXPECT_EQ(name, naming::fieldName(metric.path, r));
                std::wstring path;
                int index = -2;
                ASSERT_TRUE(naming::parseFieldName(name, difference, path, index));
                EXPECT_EQ(path, metric.path);
                EXPECT_EQ(index, r);
                const std::wstring column =
                    naming::columnKeyForFieldPath(naming::withSelfTimeSuffix(name, difference), difference);
                EXPECT_EQ(column, naming::columnName(metric.path, r));
                EXPECT_EQ(naming::doiKeyOfColumnName(column), naming::doiKey(metric.path, r));
            }
        }
    }
}

TEST(FieldNaming, NamesOfATwoLevelMetric)
{
    EXPECT_EQ(naming::columnName(L"CPUTime:SpinTime", -1), L"CPUTime:%SelfTime:SpinTime");
    EXPECT_EQ(naming::columnName(L"CPUTime:SpinTime", 1), L"CPUTime:%SelfTime:Result 2:SpinTime");
    EXPECT_EQ(naming::doiKey(L"CPUTime:SpinTime", 0), L"CPUTime:Result 1:SpinTime");
    EXPECT_EQ(naming::doiKey(L"InstructionsRetired", -1), L"InstructionsRetired");
    EXPECT_EQ(naming::columnName(L"InstructionsRetired", 0), L"InstructionsRetired:%SelfTime:Result 1");
}

} // namespace
