// The column tree, the viewpoint parser's query and default layout, the saved grid state and the
// value formatter; and the naming round trip field -> column -> DOI key -> column for every metric
// of the tiny result, with one result and in difference mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "quor/field_naming.h"
#include "sova/strings.h"
#include "stavro/session_storage.h"
#include "support/result_fixture.h"
#include "support/test_files.h"
#include "tarn/result.h"
#include "vantri/formatter.h"
#include "vantri/grid_state.h"
#include "vantri/storage_parser.h"

using namespace vantri_1_4;
namespace naming = quor4_2::naming;
using Names = std::vector<std::wstring>;

namespace {

std::vector<std::wstring> plainNames(const ColumnHierarchy& columns)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < columns.getColumnCount(); ++i)
        names.push_back(columns.getPlainInternalName(i));
    return names;
}

TEST(ColumnHierarchy, PathsShareTheirAncestorsAndKeepTreeOrder)
{
    ColumnHierarchy c;
    EXPECT_TRUE(c.empty());
    const int a1 = c.insertColumn(0, {L"A", L"a1"}, {L"A", L"a1"}, 2, {L"", L""}, Column::ADD_NEW, L"", true, {1, 0});
    const int b = c.insertColumn(9, {L"B"}, {L"B"}, 3, {L""}, Column::ADD_NEW, L"B:full", true, {0});
    const int a2 = c.insertColumn(9, {L"A", L"a2"}, {L"A", L"a2"}, 2, {L"", L""}, Column::ADD_NEW, L"", true, {1, 0});
    // Before the top-level column that holds index 0 (A).
    const int z = c.insertColumn(0, {L"Z"}, {L"Z"}, 0, {L""}, Column::ADD_NEW, L"", true, {0});
    EXPECT_EQ(c.insertColumn(0, {L"x"}, {L"x", L"y"}, 0, {L""}, Column::ADD_NEW, L"", true, {0}), -1);
    EXPECT_EQ(c.getColumnCount(), 5);
    EXPECT_EQ(c.getParent(a1), 0);
    EXPECT_EQ(c.getParent(a2), 0);
    EXPECT_EQ(c.getTopLevelColumns(), (std::vector<int>{z, 0, b}));
    EXPECT_EQ(c.getNextLevelChildren(0), (std::vector<int>{a1, a2}));
    EXPECT_EQ(c.getBottomLevelChildren(0), (std::vector<int>{a1, a2}));
    EXPECT_EQ(c.getBottomLevelChildren(b), (std::vector<int>{b}));
    EXPECT_EQ(c.getPlainInternalName(a2), L"A:a2");
    EXPECT_EQ(c.getPlainInternalName(b), L"B:full");
    EXPECT_EQ(c.getColumnType(b), ColumnHierarchy::CT_COUNT);

    c.prepareIndices(false);
    EXPECT_EQ(plainNames(c), (Names{L"Z", L"A", L"A:a1", L"A:a2", L"B:full"}));
    // Indexes noted before a removal hold until prepareIndices.
    EXPECT_TRUE(c.removeColumn(1, false, false));
    EXPECT_EQ(c.getPlainInternalName(4), L"B:full");
    EXPECT_EQ(c.getTopLevelColumns(), (std::vector<int>{0, 4}));
    c.prepareIndices(false);
    EXPECT_EQ(plainNames(c), (Names{L"Z", L"B:full"}));
    EXPECT_TRUE(c.setVisibility(1, false));
    EXPECT_FALSE(c.setVisibility(1, false));
    EXPECT_FALSE(c.isVisible(1));
    EXPECT_EQ(c.get(2), nullptr);
    EXPECT_EQ(c.get(-1), nullptr);
}

TEST(ColumnHierarchy, InternalNamesDropTheirDesignations)
{
    ColumnHierarchy c;
    c.insertColumn(0, {L"CPUTime", L"SpinTime:Result 2"}, {L"CPUTime:%SelfTime", L"SpinTime:Result 2"}, 2, {L"", L""},
                   Column::ADD_NEW, naming::columnName(L"CPUTime:SpinTime", 1), true,
                   {Column::KIND_SELF_TIME, Column::KIND_SECOND_RESULT});
    EXPECT_EQ(c.getInternalName(0), L"CPUTime");
    EXPECT_EQ(c.getInternalName(1), L"SpinTime");
    EXPECT_EQ(c.getPlainInternalName(1), L"CPUTime:%SelfTime:Result 2:SpinTime");
}

TEST(ColumnHierarchy, TextRoundTripAndMalformedText)
{
    ColumnHierarchy c;
    c.insertColumn(0, {L"Tab\there", L"new\nline"}, {L"A\\B", L"c"}, 2, {L"Bar", L""}, Column::ADD_NEW, L"", false,
                   {1, 16});
    ColumnHierarchy back;
    ASSERT_TRUE(ColumnHierarchy::fromText(c.toText(), back));
    EXPECT_EQ(back.toText(), c.toText());
    EXPECT_EQ(back.getColumnCaption(0), L"Tab\there");
    EXPECT_EQ(back.get(1)->m_kind, 16);
    EXPECT_FALSE(back.isVisible(1));
    for (const wchar_t* bad : {L"0\t0\t0\t1\t\tA\tA\tA\n", L"-1\t0\t0\t2\t\tA\tA\tA\n", L"-1\t0\t0\t1\t\tA\tA\n",
                               L"-1\tx\t0\t1\t\tA\tA\tA\n", L"-1\t0\t0\t1\t\\q\tA\tA\tA\n"}) {
        ColumnHierarchy out = c;
        EXPECT_FALSE(ColumnHierarchy::fromText(bad, out)) << SOVA_2_9::strings::utf16_to_utf8(bad);
        EXPECT_TRUE(out.empty());
    }
}

TEST(GridState, SavedColumnsComeBackAndAnythingElseIsNoState)
{
    ColumnHierarchy c;
    c.insertColumn(0, {L"A"}, {L"A:%SelfTime"}, 2, {L"Time"}, Column::ADD_NEW, L"", true, {1});
    GridState saved;
    saved.setColumnHierarchy(c);
    olmix2::variant_bag_t bag;
    saved.save(bag);
    GridState loaded;
    EXPECT_TRUE(loaded.load(bag));
    EXPECT_EQ(loaded.getColumnHierarchy().toText(), c.toText());

    EXPECT_FALSE(loaded.load(olmix2::variant_bag_t()));
    EXPECT_TRUE(loaded.getColumnHierarchy().empty());
    bag.put(L"version", olmix2::variant_t(std::int32_t(2)));
    EXPECT_FALSE(loaded.load(bag));
    EXPECT_TRUE(GridState().getColumnHierarchy().empty());
}

struct FormatCase {
    const wchar_t* format;
    olmix2::variant_t value;
    const wchar_t* text;
};

TEST(Formatter, CellTextsByFormat)
{
    const FormatCase cases[] = {
        {L"Time", olmix2::variant_t(1.75), L"1.750s"},
        {L"TimeAndBar", olmix2::variant_t(0.25), L"0.250s"},
        {L"Counts", olmix2::variant_t(std::uint64_t(1234567)), L"1,234,567"},
        {L"CountsAndBar", olmix2::variant_t(std::uint64_t(500)), L"500"},
        {L"Counts", olmix2::variant_t(2.5), L"2.5"},
        // Counts past a double's 53 bits, signed and unsigned, as they are stored.
        {L"Counts", olmix2::variant_t(std::int64_t(INT64_MAX)), L"9,223,372,036,854,775,807"},
        {L"CountsAndBar", olmix2::variant_t(std::int64_t(INT64_MIN)), L"-9,223,372,036,854,775,808"},
        {L"Counts", olmix2::variant_t(std::uint64_t(UINT64_MAX)), L"18,446,744,073,709,551,615"},
        {L"Counts", olmix2::variant_t(std::int64_t(-1234)), L"-1,234"},
        {L"Percents", olmix2::variant_t(2.0), L"25.0%"},
        {L"PercentsAndBar", olmix2::variant_t(std::uint64_t(4)), L"50.0%"},
        {L"Bar", olmix2::variant_t(3.0), L""},
        {L"Time", olmix2::variant_t(0.0), L""},
        {L"Counts", olmix2::variant_t(std::uint64_t(0)), L""},
        {L"Time", olmix2::variant_t(), L""},
    };
    for (const FormatCase& c : cases) {
        Formatter f;
        f.setCurrentFormat(c.format);
        f.setSumOfValues(olmix2::variant_t(8.0));
        std::wstring text = L"stale";
        EXPECT_TRUE(f.format(c.value, text));
        EXPECT_EQ(text, c.text) << SOVA_2_9::strings::utf16_to_utf8(c.format);
    }
    Formatter f;
    std::wstring text;
    EXPECT_FALSE(f.format(olmix2::variant_t(std::wstring(L"x")), text));
    EXPECT_EQ(text, L"x");
}

TEST(Formatter, FormatsAndBars)
{
    std::vector<std::wstring> formats;
    Formatter::getAvailableFormats(quor4_2::FT_TIME, formats);
    EXPECT_EQ(formats, (Names{L"Time", L"Percents", L"Bar", L"TimeAndBar", L"PercentsAndBar"}));
    Formatter::getAvailableFormats(quor4_2::FT_TEXT, formats);
    EXPECT_TRUE(formats.empty());
    for (const wchar_t* graphical : {L"Bar", L"TimeAndBar", L"CountsAndBar", L"PercentsAndBar"})
        EXPECT_TRUE(Formatter::isGraphicalFormat(graphical));
    for (const wchar_t* plain : {L"bar", L"Bars", L"Time", L""})
        EXPECT_FALSE(Formatter::isGraphicalFormat(plain));
    Formatter f;
    f.setMaxValue(olmix2::variant_t(4.0));
    EXPECT_DOUBLE_EQ(f.barFraction(olmix2::variant_t(1.0)), 0.25);
    f.setTotalMaxValue(olmix2::variant_t(2.0));
    EXPECT_DOUBLE_EQ(f.barFraction(olmix2::variant_t(4.0)), 1.0);
    EXPECT_DOUBLE_EQ(f.barFraction(olmix2::variant_t()), 0.0);
}

class ViewpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        brisel_test::tiny::Ids ids;
        ASSERT_EQ(brisel_test::tiny::write(m_dir.path() / "r", ids), tarn_1_18::TN_OK);
        ASSERT_EQ(tarn_1_18::Result::open(m_dir.wfile("r"), m_result), tarn_1_18::TN_OK);
    }

    StorageParser parser(bool difference, const std::wstring& metrics = L"", const std::wstring& common = L"")
    {
        StorageParser p;
        p.clear();
        p.setPathFixup({});
        olmix2::sptr_t<stavro::PropertyStorage> viewpoint(new stavro::PropertyStorage);
        viewpoint->setValue(L"metrics", olmix2::variant_t(metrics));
        olmix2::sptr_t<stavro::PropertyStorage> grid(new stavro::PropertyStorage);
        if (!common.empty())
            grid->setValue(L"metrics", olmix2::variant_t(common));
        p.setViewpointStorage(viewpoint);
        p.setCommonViewpointStorage(grid);
        p.setStateStorage(nullptr);
        p.addResult(m_result.get());
        if (difference)
            p.addResult(m_result.get());
        EXPECT_TRUE(p.load(L"hotspots", difference));
        return p;
    }

    brisel_test::TempDir m_dir;
    std::unique_ptr<tarn_1_18::Result> m_result;
};

TEST_F(ViewpointTest, WithoutAViewpointEveryMetricIsShown)
{
    const StorageParser p = parser(false);
    tarn_1_18::tn_profile_query query({L"default", L"tn_thread"});
    query.addMetricPath(L"stale");
    ASSERT_TRUE(p.getQuery(query, L"", false, 0));
    EXPECT_TRUE(query.getMetricPaths().empty());
    EXPECT_EQ(query.getKey(), tarn_1_18::tn_query_definition_key(L"default", L"tn_thread"));
    ColumnHierarchy columns;
    ASSERT_TRUE(p.getColumnLayout(columns, L""));
    EXPECT_EQ(plainNames(columns), (Names{L"CPUTime:%SelfTime", L"CPUTime:%SelfTime:EffectiveTime",
                                          L"CPUTime:%SelfTime:SpinTime", L"InstructionsRetired:%SelfTime"}));
    EXPECT_EQ(columns.getColumnCaption(1), L"EffectiveTime");
    EXPECT_EQ(columns.get(0)->m_kind, Column::KIND_SELF_TIME);
    EXPECT_EQ(columns.get(3)->m_headerType, quor4_2::FT_COUNT);
}

TEST_F(ViewpointTest, DifferenceModeShowsAColumnPerResultForEachLeafMetric)
{
    ColumnHierarchy columns;
    ASSERT_TRUE(parser(true).getColumnLayout(columns, L""));
    EXPECT_EQ(plainNames(columns),
              (Names{L"CPUTime:%SelfTime", L"CPUTime:%SelfTime:Result 1:EffectiveTime",
                     L"CPUTime:%SelfTime:Result 2:EffectiveTime", L"CPUTime:%SelfTime:Result 1:SpinTime",
                     L"CPUTime:%SelfTime:Result 2:SpinTime", L"InstructionsRetired:%SelfTime",
                     L"InstructionsRetired:%SelfTime:Result 1", L"InstructionsRetired:%SelfTime:Result 2"}));
    EXPECT_EQ(columns.getColumnCaption(4), L"SpinTime:Result 2");
    EXPECT_EQ(columns.get(4)->m_kind, Column::KIND_SECOND_RESULT);
}

TEST_F(ViewpointTest, AViewpointChoosesMetricsAndTheirOrder)
{
    const StorageParser p = parser(false, L"InstructionsRetired; CPUTime:SpinTime ;NotMeasured");
    tarn_1_18::tn_profile_query query;
    ASSERT_TRUE(p.getQuery(query, L"", false, 0));
    EXPECT_EQ(query.getMetricPaths(), (Names{L"InstructionsRetired", L"CPUTime", L"CPUTime:SpinTime"}));
    ColumnHierarchy columns;
    ASSERT_TRUE(p.getColumnLayout(columns, L""));
    EXPECT_EQ(plainNames(columns),
              (Names{L"InstructionsRetired:%SelfTime", L"CPUTime:%SelfTime", L"CPUTime:%SelfTime:SpinTime"}));
    // The common viewpoint storage stands in for a viewpoint without a list.
    ASSERT_TRUE(parser(false, L"", L"CPUTime").getColumnLayout(columns, L""));
    EXPECT_EQ(columns.getColumnCount(), 3);
}

TEST_F(ViewpointTest, NothingLoadedAnswersFalse)
{
    StorageParser p;
    p.setViewpointStorage(nullptr);
    EXPECT_FALSE(p.addResult(nullptr));
    EXPECT_FALSE(p.load(L"hotspots", false));
    tarn_1_18::tn_profile_query query;
    ColumnHierarchy columns;
    EXPECT_FALSE(p.getQuery(query, L"", false, 0));
    EXPECT_FALSE(p.getColumnLayout(columns, L""));
    p.addResult(m_result.get());
    EXPECT_TRUE(p.load(L"hotspots", false));
    StorageParser none = parser(false);
    olmix2::sptr_t<stavro::PropertyStorage> viewpoint(new stavro::PropertyStorage);
    viewpoint->setValue(L"metrics", olmix2::variant_t(std::wstring(L"NotMeasured")));
    none.setViewpointStorage(viewpoint);
    EXPECT_FALSE(none.load(L"hotspots", false));
    EXPECT_FALSE(none.getColumnLayout(columns, L""));
}

// The models' DOI conversions as their contract states them: a column becomes the levels' names
// (designations removed) and the levels' names find the column again.
std::wstring doiKeyOfColumn(const ColumnHierarchy& c, const StorageParser& p, int column, int& resultIndex,
                            int& currentLevel)
{
    const int leaf = c.getBottomLevelChildren(column).front();
    const int kind = c.get(leaf)->m_kind;
    resultIndex = kind == Column::KIND_FIRST_RESULT ? 0 : kind == Column::KIND_SECOND_RESULT ? 1 : -1;
    std::vector<std::wstring> names;
    for (int at = leaf; at != -1; at = c.getParent(at)) {
        std::wstring name = c.get(at)->m_name;
        const int k = c.get(at)->m_kind;
        if (k == Column::KIND_SELF_TIME)
            naming::eraseFirst(name, L":%SelfTime");
        if (k == Column::KIND_FIRST_RESULT || k == Column::KIND_SECOND_RESULT) {
            naming::eraseFirst(name, k == Column::KIND_FIRST_RESULT ? L":Result 1" : L":Result 2");
            naming::eraseFirst(name, L":%SelfTime");
        }
        names.insert(names.begin(), name);
    }
    std::vector<ColExpansionLevel> levels;
    std::wstring first, second;
    EXPECT_TRUE(p.getDoiInfo(levels, first, second, c.get(leaf)->m_headerType));
    EXPECT_LE(levels.size(), names.size());
    int steps = 0;
    for (int at = leaf; at != column; at = c.getParent(at))
        ++steps;
    currentLevel = int(levels.size()) - 1 - steps;
    std::wstring key = names[0];
    if (resultIndex >= 0)
        key += L":" + naming::resultDesignation(resultIndex);
    for (std::size_t i = 1; i < levels.size(); ++i)
        key += L":" + names[i];
    return key;
}

int findDoiColumn(const ColumnHierarchy& c, const std::wstring& key, int levelCount, int currentLevel)
{
    for (int top : c.getTopLevelColumns()) {
        for (int b : c.getBottomLevelChildren(top)) {
            std::wstring name = c.getPlainInternalName(b);
            if (c.get(top)->m_kind == Column::KIND_SELF_TIME)
                name = naming::doiKeyOfColumnName(name);
            if (name != key)
                continue;
            int match = b;
            for (int level = levelCount - 1; level != currentLevel && level >= 0; --level)
                match = c.getParent(match);
            return match;
        }
    }
    return -1;
}

TEST_F(ViewpointTest, EveryMetricRoundTripsFromFieldToColumnToDoiKey)
{
    for (const bool difference : {false, true}) {
        const StorageParser p = parser(difference);
        ColumnHierarchy columns;
        ASSERT_TRUE(p.getColumnLayout(columns, L""));
        for (const tarn_1_18::Metric& metric : m_result->getMetrics()) {
            for (int r = difference ? 0 : -1; r <= (difference ? 1 : -1); ++r) {
                const std::wstring field = naming::fieldName(metric.path, r);
                SCOPED_TRACE(SOVA_2_9::strings::utf16_to_utf8(field));
                const int column = columns.findColumn(
                    naming::columnKeyForFieldPath(naming::withSelfTimeSuffix(field, difference), difference));
                if (difference && !metric.isLeaf()) {
                    // A parent metric has one column for both results, read as the sum of its leaves.
                    EXPECT_EQ(column, -1);
                    continue;
                }
                ASSERT_GE(column, 0);
                EXPECT_EQ(columns.get(column)->m_headerType, quor4_2::fieldTypeOfHeader(metric.headerType));
                int resultIndex = -2, current = -2;
                const std::wstring key = doiKeyOfColumn(columns, p, column, resultIndex, current);
                // A parent column is named by its first leaf and the level above it.
                const tarn_1_18::Metric* leaf = &metric;
                while (!leaf->isLeaf())
                    leaf = &m_result->getMetrics()[leaf->children.front()];
                EXPECT_EQ(key, naming::doiKey(leaf->path, r));
                EXPECT_EQ(resultIndex, r);
                std::vector<ColExpansionLevel> levels;
                std::wstring a, b;
                p.getDoiInfo(levels, a, b, columns.get(column)->m_headerType);
                EXPECT_EQ(findDoiColumn(columns, key, int(levels.size()), current), column);
            }
        }
    }
}

} // namespace
