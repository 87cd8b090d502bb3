// The source model, headless: its rows and texts from the per-line record set, its two columns
// among the metric columns, captions, alignments and the footer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/model_source.h"
#include "quor/table.h"
#include "sova/strings.h"
#include "support/fake_grid_control.h"
#include "viewmodels/view_model_fakes.h"
#include "zindel/label_layout.h"

using namespace brisel_test;
using brisel_2_9::ModelSource;
using vantri_1_4::ColumnHierarchy;

namespace {

// Each test fills a ModelSource headless through fill(), then reads cells back by the indexes the
// model reports. The catalog strings let captions and footer texts be checked against known
// values.
class SourceView : public ::testing::Test {
protected:
    // The source data as given, one metric column "A" with one value per record.
    void fill(olmix2::sptr_t<quor4_2::IRecordSet> lines, std::vector<variant_t> values = {})
    {
        // A new fake owner per fill; the test keeps the pointer so it can set
        // m_control->m_selection before calling updateSelectionTotals.
        m_control = new FakeGridControl;
        brisel_2_9::ModelContext context;
        context.owner = m_control;
        m_model.setContext(context);
        // The order is context, source data, column set, then metric records, with no totals
        // (nullptr).
        m_model.setSourceData(lines);
        ColumnHierarchy columns;
        // With the single metric "A", the metric takes column 0 and the source and line columns
        // come after it.
        addMetric(columns, L"A", quor4_2::FT_COUNT);
        m_model.setColumnHierarchy(columns);
        auto* data = new MemoryRecordSet;
        data->add(L"A", quor4_2::FT_COUNT, std::move(values));
        m_model.loadData(share(data), nullptr);
    }

    // The indexes are asked for on each call because a new column set moves them: with three
    // metrics, source goes from 1 to 3 and line from 2 to 4.
    int line() const { return m_model.getLineColumn(); }
    int source() const { return m_model.getSourceColumn(); }

    // Declared before m_model, so the catalogs are built before the model and outlive it.
    CatalogFolder m_catalogs{"lineColumnName=Zeile\n", "%SelectedInfoText=%1 selected\n"};
    ModelSource m_model;
    FakeGridControl* m_control = nullptr;
};

} // namespace

TEST_F(SourceView, EachRecordIsARowWithItsOwnLineNumberAndExpandedText)
{
    struct Row {
        variant_t line;
        variant_t text;
        const wchar_t* lineCell;
        const wchar_t* sourceCell;
    };
    // Worked cases: -1 reads as 18446744073709551615, its 64-bit pattern taken unsigned, and 2^63
    // is shown whole. A double, an empty variant or a text line number reads "0". A text cell that
    // is no text reads empty. Each TAB becomes four spaces, whatever column it starts at:
    // "\t\tx\ty" gives eight spaces, x, four spaces, y.
    const Row rows[] = {
        {variant_t(1ull), variant_t(L"int main()"), L"1", L"int main()"},
        {variant_t(7ll), variant_t(L"\treturn 0;"), L"7", L"    return 0;"},
        {variant_t(std::uint32_t(3)), variant_t(L"\t\tx\ty"), L"3", L"        x    y"},
        {variant_t(9223372036854775808ull), variant_t(L""), L"9223372036854775808", L""},
        {variant_t(-1ll), variant_t(L" a "), L"18446744073709551615", L" a "},
        {variant_t(2.5), variant_t(42), L"0", L""}, // a line that is no integer, a text that is none
        {variant_t(), variant_t(L"\t"), L"0", L"    "},
        {variant_t(L"12"), variant_t::borrowed(L"b"), L"0", L"b"},
    };
    std::vector<variant_t> lines, texts;
    for (const Row& r : rows) {
        lines.push_back(r.line);
        texts.push_back(r.text);
    }
    fill(sourceRecords(lines, texts));
    ASSERT_EQ(m_model.getDataRowCount(), int(std::size(rows)));
    for (int r = 0; r < m_model.getDataRowCount(); ++r) {
        EXPECT_EQ(m_model.GetCellText(r, line()), rows[r].lineCell) << r;
        EXPECT_EQ(m_model.GetCellText(r, source()), rows[r].sourceCell) << r;
    }
    // getLineNumber keeps the full unsigned value. getLineText returns the raw text, TAB not
    // expanded.
    EXPECT_EQ(m_model.getLineNumber(3), 9223372036854775808ull);
    EXPECT_EQ(m_model.getLineText(1), L"\treturn 0;");
    // Rows the record set does not have read as nothing.
    EXPECT_EQ(m_model.getLineNumber(int(std::size(rows))), 0u);
    EXPECT_EQ(m_model.getLineText(-2), L"");
}

TEST_F(SourceView, NoRecordSetOrTooFewFieldsGivesNoRows)
{
    // A null record set gives zero rows, and a cell of a row that isn't there reads empty.
    fill(nullptr);
    EXPECT_EQ(m_model.getDataRowCount(), 0);
    EXPECT_EQ(m_model.GetCellText(0, source()), L"");

    // A record set holding only the line field is refused and leaves zero rows. A two-field set
    // then gives rows, and nullptr clears them again.
    auto* oneField = new MemoryRecordSet;
    oneField->add(L"line", quor4_2::FT_INTEGER, ints({1, 2}));
    m_model.setSourceData(share(oneField));
    EXPECT_EQ(m_model.getDataRowCount(), 0);
    EXPECT_EQ(m_model.getLineText(0), L"");

    m_model.setSourceData(sourceRecords(ints({1, 2}), {variant_t(L"a"), variant_t(L"b")}));
    EXPECT_EQ(m_model.getDataRowCount(), 2);
    m_model.setSourceData(nullptr);
    EXPECT_EQ(m_model.getDataRowCount(), 0);
}

TEST_F(SourceView, TheTwoColumnsFollowTheMetricsAndAreFoundAgainOnEveryInstall)
{
    // Before any column set, the indexes are -1 and column -1 is no metric column.
    ModelSource fresh;
    // A model with no column set has no main column.
    EXPECT_EQ(fresh.GetMainColumn(), -1);
    EXPECT_TRUE(fresh.isNonMetricColumn(-1));

    fill(sourceRecords(ints({1}), {variant_t(L"a")}), ints({4}));
    // Metric A, then source, then line.
    EXPECT_EQ(m_model.GetColumnCount(), 3);
    EXPECT_EQ(source(), 1);
    EXPECT_EQ(line(), 2);
    EXPECT_EQ(m_model.GetMainColumn(), source());
    EXPECT_FALSE(m_model.isNonMetricColumn(0));
    EXPECT_TRUE(m_model.isNonMetricColumn(1));
    EXPECT_TRUE(m_model.isNonMetricColumn(2));
    // Column 0 shows the metric value 4 for the one record.
    EXPECT_EQ(m_model.GetCellText(0, 0), L"4");

    // Installing three metrics finds the two view columns again past them, and their cells still
    // read the same record.
    ColumnHierarchy columns;
    addMetric(columns, L"A", quor4_2::FT_COUNT);
    addMetric(columns, L"B", quor4_2::FT_TIME);
    addMetric(columns, L"C", quor4_2::FT_TIME);
    m_model.setColumnHierarchy(columns);
    EXPECT_EQ(source(), 3);
    EXPECT_EQ(line(), 4);
    EXPECT_EQ(m_model.GetCellText(0, line()), L"1");
    EXPECT_EQ(m_model.GetCellText(0, source()), L"a");
}

TEST_F(SourceView, CaptionsAlignmentsAndFooter)
{
    fill(sourceRecords(ints({1, 2, 3}), {variant_t(L"a"), variant_t(L"b"), variant_t(L"c")}), ints({1, 0, 4}));
    // The line caption and tooltip come from the catalog's lineColumnName. The source caption has
    // no catalog entry and reads as its key. A metric caption is left to ModelTabular.
    EXPECT_EQ(m_model.GetColumnCaption(line()), L"Zeile");
    EXPECT_EQ(m_model.GetColumnTooltip(line()), L"Zeile");
    EXPECT_EQ(m_model.GetColumnCaption(source()), L"sourceColumnName");
    EXPECT_EQ(m_model.GetColumnCaption(0), m_model.ModelTabular::GetColumnCaption(0));

    // Row -1 is the footer row. It takes the same alignment as the data rows in every column.
    for (int row = -1; row < 3; ++row) {
        EXPECT_EQ(m_model.GetCellAlignment(row, line()), 34) << row;
        EXPECT_EQ(m_model.GetCellAlignment(row, source()), 33) << row;
        EXPECT_EQ(m_model.GetCellAlignment(row, 0), 34) << row;
    }

    // Selecting rows 0 and 2 makes the metric footer 1 + 4 = 5 and the source footer "2 selected"
    // through %1. The line column has no footer.
    m_control->m_selection.m_rows = {0, 2};
    m_model.updateSelectionTotals(&m_control->m_selection);
    EXPECT_EQ(m_model.GetCellText(-1, source()), L"2 selected");
    EXPECT_EQ(m_model.GetFooterText(line()), L"");
    EXPECT_EQ(m_model.GetCellText(-1, 0), L"5");
}

// The selected-row count reaches the catalog's "%SelectedInfoText" as an integer (which a catalog
// may format as a number), not as a text that merely reads the same.
TEST_F(SourceView, TheFooterGivesTheSelectedCountToTheCatalogAsAnInteger)
{
    // Static so the captureless lambda can reach it.
    struct Seen {
        std::wstring key;
        SOVA_2_9::variant first;
    };
    static std::vector<Seen> seen;
    seen.clear();
    const auto record = [](const std::wstring& key, const SOVA_2_9::variant& first, const SOVA_2_9::variant&,
                           const SOVA_2_9::variant&) {
        seen.push_back({key, first});
        return std::wstring(L"recorded");
    };
    // The destructor puts back the previous message function even when an ASSERT leaves the test
    // early.
    struct Restore {
        ModelSource::CommonMessageFunction previous;
        ~Restore() { ModelSource::setCommonMessageFunction(previous); }
    } restore{ModelSource::setCommonMessageFunction(record)};

    fill(sourceRecords(ints({1, 2, 3}), {variant_t(L"a"), variant_t(L"b"), variant_t(L"c")}), ints({1, 0, 4}));
    m_control->m_selection.m_rows = {0, 1, 2};
    m_model.updateSelectionTotals(&m_control->m_selection);
    // Cleared after the totals update, so only the lookup made by GetFooterText is counted.
    seen.clear();
    EXPECT_EQ(m_model.GetFooterText(source()), L"recorded");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key, L"%SelectedInfoText");
    EXPECT_TRUE(seen[0].first.isInteger()) << "the count went as a text";
    EXPECT_EQ(seen[0].first.text(), L"3");
}

TEST_F(SourceView, ACellShowsTheStartOfTheExpandedLineHoweverLongTheLine)
{
    // The provider's own text column (read from the start of a line) and a record set of
    // variants (read whole): either way the cell shows what the whole line's text starts with,
    // TABs expanded, multi-byte characters whole (the line cut at byte 999 ends in a broken one).
    std::string longLine = "\t\xE2\x82\xAC";
    // A TAB, a three-byte character, then "x", TAB and a two-byte character repeated until the
    // line has at least 3000 bytes. Its 999-byte prefix stops inside a character.
    while (longLine.size() < 3000)
        longLine += "x\t\xC3\xA9";
    const std::size_t longest = zindelfrw_61::kLongestShownText;
    const std::string lines[] = {"int main()",
                                 "\treturn 0;",
                                 longLine,
                                 "",
                                 longLine.substr(0, 999),
                                 std::string(longest, 'a'),
                                 std::string(longest + 1, 'b')};
    // The same lines come once from a provider table with integer and text storage, and once as a
    // record set of variants. Both are checked alike.
    auto table = std::make_shared<quor4_2::detail::Table>();
    table->columns = {{L"line", quor4_2::FT_INTEGER}, {L"text", quor4_2::FT_TEXT}};
    table->columns[0].storage = quor4_2::detail::ST_INTEGERS;
    table->columns[1].storage = quor4_2::detail::ST_TEXT;
    std::vector<variant_t> numbers, texts;
    for (const std::string& text : lines) {
        table->columns[0].integers.push_back(table->recordCount + 1);
        table->columns[1].appendText(text);
        ++table->recordCount;
        numbers.push_back(variant_t(std::uint64_t(table->recordCount)));
        texts.push_back(variant_t(SOVA_2_9::strings::utf8_to_utf16(text)));
    }
    for (const auto& records : {quor4_2::detail::makeRecordSet(table), sourceRecords(numbers, texts)}) {
        fill(records);
        // From the footer row to one past the last row: the shown text is always ShownText of the
        // full cell text.
        for (int r = -1; r <= m_model.getDataRowCount(); ++r)
            EXPECT_EQ(m_model.GetShownCellText(r, source()), zindelfrw_61::ShownText(m_model.GetCellText(r, source())))
                << r;
        // The long line's TAB becomes four spaces, followed by the three-byte character whole and
        // then x.
        EXPECT_EQ(m_model.GetShownCellText(2, source()).substr(0, 6), std::wstring(L"    ") + L'\x20AC' + L'x');
        // Whichever record set supplied it, the long line shows exactly longest + 3 characters.
        EXPECT_EQ(m_model.GetShownCellText(2, source()).size(), longest + 3);
    }
}
