// Cell and footer texts, alignment, selection totals and column captions of the tabular model.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/model_test_support.h"
#include "model/sample_results.h"
#include "olmix/signal.h"
#include "stavro/stavro.h"
#include "support/fake_grid_control.h"
#include "support/test_files.h"

using namespace brisel_test;
using brisel_2_9::ModelContext;
using vantri_1_4::Column;
using vantri_1_4::ColumnHierarchy;

namespace {

class FooterCounter : public olmix2::subscriber_base_t {
public:
    void onFooterChanged() { ++m_count; }
    int m_count = 0;
};

// A text column (the main column) and count columns "A" and "B", four rows; the model owns a
// fake grid control whose selection the tests set.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_model.m_addTextColumn = true;
        ModelContext context;
        context.owner = m_control;
        m_model.setContext(context);
        ColumnHierarchy columns;
        addMetric(columns, L"A", quor4_2::FT_COUNT, L"Counts");
        addMetric(columns, L"B", quor4_2::FT_TIME, L"Time");
        m_model.setColumnHierarchy(columns);
        m_a = m_model.getColumnHierarchy().findColumn(L"A:%SelfTime");
        m_b = m_model.getColumnHierarchy().findColumn(L"B:%SelfTime");
        m_text = m_model.GetMainColumn();
        MemoryRecordSet* data = new MemoryRecordSet;
        data->add(L"A", quor4_2::FT_COUNT, ints({1234567, 0, 2, -2}));
        data->add(L"B", quor4_2::FT_TIME,
                  {olmix2::variant_t(0.5), olmix2::variant_t(), olmix2::variant_t(L"text"), olmix2::variant_t(0.25)});
        m_model.m_rows = 4;
        m_model.loadData(share(data), nullptr);
        m_model.m_footerChanged.connect(&m_footer, &FooterCounter::onFooterChanged);
    }

    zindelgrid_61::ISelection& selection() { return m_control->GetSelection(); }

    TestModel m_model;
    FakeGridControl* m_control = new FakeGridControl; // owned by the model
    FooterCounter m_footer;
    int m_a = -1, m_b = -1, m_text = -1;
};

} // namespace

TEST_F(TextTest, CellsShowTheirValueInTheColumnFormat)
{
    ASSERT_GE(m_text, 0);
    EXPECT_EQ(m_model.GetCellText(0, m_a), L"1,234,567");
    EXPECT_EQ(m_model.GetCellText(0, m_b), L"0.500s");
    EXPECT_EQ(m_model.GetCellText(1, m_a), L"");     // zero
    EXPECT_EQ(m_model.GetCellText(1, m_b), L"");     // empty
    EXPECT_EQ(m_model.GetCellText(2, m_b), L"text"); // a text reaches the formatter
    EXPECT_EQ(m_model.GetCellText(0, m_text), L"");  // the view answers for its own columns

    for (int row : {-1, 0, 3}) {
        EXPECT_EQ(m_model.GetCellAlignment(row, m_text), zindel_61::ALIGN_TEXT_CELL);
        EXPECT_EQ(m_model.GetCellAlignment(row, m_a), zindel_61::ALIGN_NUMBER_CELL);
    }

    // Percent of the column total, once the extremes copied the totals in.
    m_model.getColumnHierarchy().get(m_a)->m_format = L"Percents";
    m_model.getColumnHierarchy().get(m_a)->m_total = olmix2::variant_t(4ll);
    EXPECT_EQ(m_model.formatValue(olmix2::variant_t(std::int32_t(2)), m_a), L"50.0%");
    EXPECT_EQ(m_model.formatValue(olmix2::variant_t(0.0), m_a), L"");
}

TEST_F(TextTest, TheFooterShowsSelectionTotalsAndTheSelectedCount)
{
    m_model.updateSelectionTotals(&selection());
    EXPECT_EQ(m_model.GetCellText(-1, m_text), L"Selected 0 row(s)");
    EXPECT_EQ(m_model.GetCellText(-1, m_a), L"");
    EXPECT_EQ(m_model.GetCellText(-1, m_b), L"");
    EXPECT_EQ(m_model.GetFooterText(m_text), L"Selected 0 row(s)");
    EXPECT_EQ(m_footer.m_count, 1); // emitted with nothing selected too

    selection().SelectRow(0, true);
    selection().SelectRow(3, true);
    m_model.updateSelectionTotals(&selection());
    EXPECT_EQ(m_model.GetCellText(-1, m_text), L"Selected 2 row(s)");
    EXPECT_EQ(m_model.GetCellText(-1, m_a), L"1,234,565");
    EXPECT_EQ(m_model.GetCellText(-1, m_b), L"0.750s");
    EXPECT_EQ(m_footer.m_count, 2);

    // Values that add up to zero show nothing.
    selection().ClearSelection();
    selection().SelectRow(2, true);
    selection().SelectRow(3, true);
    m_model.updateSelectionTotals(&selection());
    EXPECT_EQ(m_model.GetCellText(-1, m_a), L"");

    // No selection object: every total empty, and the footer is still told.
    m_model.updateSelectionTotals(nullptr);
    EXPECT_EQ(m_footer.m_count, 4);
    for (int c = 0; c < m_model.GetColumnCount(); ++c)
        EXPECT_TRUE(m_model.getColumnHierarchy().get(c)->m_selectionTotal.isEmpty()) << c;
}

TEST(FooterText, WithoutGridControlOrMainColumnNoRowsAreCounted)
{
    TestModel model;
    model.m_addTextColumn = true;
    ColumnHierarchy columns;
    addMetric(columns, L"A", quor4_2::FT_COUNT);
    model.setColumnHierarchy(columns);
    EXPECT_EQ(model.GetCellText(-1, model.GetMainColumn()), L"Selected 0 row(s)");

    // A plain tabular model has no main column: no footer cell holds the message.
    TestModel plain;
    plain.setColumnHierarchy(columns);
    plain.m_viewColumns = {0};
    for (int c = -1; c < plain.GetColumnCount(); ++c)
        EXPECT_EQ(plain.GetCellText(-1, c), L"") << c;
}

TEST(ExpandTabs, EveryTabBecomesFourSpaces)
{
    EXPECT_EQ(brisel_2_9::expandTabs(L"a\tb\t\tc"), L"a    b        c");
    EXPECT_EQ(brisel_2_9::expandTabs(L"\t"), L"    ");
    EXPECT_EQ(brisel_2_9::expandTabs(L"none"), L"none");
    EXPECT_EQ(brisel_2_9::expandTabs(L""), L"");
}

namespace {

// Captions read a catalog of configuration type 2 and the common catalog of the product folder;
// these tests give it a folder of their own.
class CaptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sampleResult(0) && sampleResult(1)) << "sample results missing";
        std::filesystem::create_directories(m_dir.file("catalogs"));
        writeBytes(m_dir.file("catalogs/metrics.cat"), "EffectiveTime=Effektiv\nResult 1=Ergebnis 1\n"
                                                       "Result 2=Ergebnis 2\n");
        writeBytes(m_dir.file("catalogs/vantri.cat"), "%Result 1=Ergebnis 1\n%Result 2=Ergebnis 2\n");
        stavro::setProductDirectory(m_dir.path().wstring());
    }
    void TearDown() override { stavro::setProductDirectory(std::wstring()); }

    // One time column per caption, with the kind given.
    std::vector<std::wstring> captions(bool differenceMode, const std::wstring& firstName,
                                       const std::vector<std::pair<std::wstring, int>>& columns)
    {
        TestModel model;
        ModelContext context;
        context.firstResult = sampleResult(0);
        context.secondResult = differenceMode ? sampleResult(1) : nullptr;
        const vantri_1_4::ResultDescriptor first(firstName), second(L"run B");
        context.firstDescriptor = &first;
        context.secondDescriptor = &second;
        model.setContext(context);
        ColumnHierarchy tree;
        for (std::size_t i = 0; i < columns.size(); ++i)
            tree.insertColumn(tree.getColumnCount(), {columns[i].first}, {L"c" + std::to_wstring(i)}, quor4_2::FT_TIME,
                              {L""}, Column::ADD_NEW, L"c" + std::to_wstring(i), true, {columns[i].second});
        model.setColumnHierarchy(tree);
        std::vector<std::wstring> out;
        for (int c = 0; c < model.GetColumnCount(); ++c) {
            out.push_back(model.GetColumnCaption(c));
            EXPECT_EQ(model.GetColumnTooltip(c), out.back());
        }
        return out;
    }

    TempDir m_dir;
};

} // namespace

TEST_F(CaptionTest, EachPartIsTranslatedAndResultNamesReplaceTheirDesignation)
{
    const std::vector<std::pair<std::wstring, int>> columns{
        {L"EffectiveTime", 0},               // the catalog's text
        {L"SpinTime", 0},                    // the engine's display name
        {L"Nope::EffectiveTime", 0},         // unknown part, an empty part kept
        {L"", 0},                            // empty stays empty
        {L"EffectiveTime:Result 1", 16},     // first result
        {L"SpinTime:Result 2:Result 2", 32}, // every occurrence
        {L"EffectiveTime:Result 1", 17},     // not exactly 16
        {L"EffectiveTime:Result 2", 16},     // another result's designation
    };
    EXPECT_EQ(captions(false, L"run A", columns),
              (std::vector<std::wstring>{L"Effektiv", L"Spin Time", L"Nope::Effektiv", L"", L"Effektiv:Ergebnis 1",
                                         L"Spin Time:Ergebnis 2:Ergebnis 2", L"Effektiv:Ergebnis 1",
                                         L"Effektiv:Ergebnis 2"}));
    EXPECT_EQ(captions(true, L"run A", columns),
              (std::vector<std::wstring>{L"Effektiv", L"Spin Time", L"Nope::Effektiv", L"", L"Effektiv: run A",
                                         L"Spin Time: run B: run B", L"Effektiv:Ergebnis 1", L"Effektiv:Ergebnis 2"}));
    // Without a name the designation stays as the catalog gave it.
    EXPECT_EQ(captions(true, L"", {{L"EffectiveTime:Result 1", 16}}),
              (std::vector<std::wstring>{L"Effektiv:Ergebnis 1"}));
}
