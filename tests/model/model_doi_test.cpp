// The data of interest in the tabular model: descriptor to column and back, the DOI column's
// setters, column groups and kinds, manipulator colours and the descriptor dump.
#include <gtest/gtest.h>

#include <sstream>

#include "model/model_test_support.h"
#include "model/sample_results.h"
#include "vantri/storage_parser.h"

using namespace brisel_test;
using brisel_2_9::ModelContext;
using vantri_1_4::ColExpansionLevel;
using vantri_1_4::Column;
using vantri_1_4::ColumnHierarchy;
using vantri_1_4::DoiDescriptor;

namespace {

// Builds a descriptor marked valid with one expansion level per value, each level carrying only
// its attribute column value. The defaults are result index -1 and current level -1, which the
// lookups treat as "no result part" and "the matching leaf itself". The column type defaults to
// the time type, so the time columns are the ones searched.
DoiDescriptor descriptor(std::vector<std::wstring> values, int resultIndex = -1, int level = -1,
                         int columnType = quor4_2::FT_TIME)
{
    DoiDescriptor doi;
    doi.m_bValid = true;
    doi.m_resultIndex = resultIndex;
    doi.m_columnType = columnType;
    doi.m_currentExpansionLevel = level;
    for (const std::wstring& v : values) {
        ColExpansionLevel l;
        l.m_attributeColumnValue = v;
        doi.m_expansionsLevels.push_back(l);
    }
    return doi;
}

// A leaf under the top-level column top, with its plain internal name given in full.
int addLeaf(ColumnHierarchy& columns, const std::wstring& top, int topKind, const std::wstring& leafName,
            const std::wstring& plainName, int headerType = quor4_2::FT_TIME)
{
    // Appends the leaf after every existing column as the two-level path top, leaf, with the same
    // path for both path arguments and the given header type. The top gets topKind and the leaf
    // kind 0; the returned index is the new column's and most callers ignore it.
    return columns.insertColumn(columns.getColumnCount(), {top, leafName}, {top, leafName}, headerType, {L"", L""},
                                Column::ADD_NEW, plainName, true, {topKind, 0});
}

// Holds two storage parsers loaded for each test: one over the first sample result in single mode,
// and one over both sample results in difference mode.
class ModelDoiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT in SetUp stops the test before any load when a sample result is absent, so the
        // loads below never see a null result.
        ASSERT_TRUE(sampleResult(0) && sampleResult(1)) << "sample results missing";
        m_single.addResult(sampleResult(0));
        // The second argument selects the parser's mode: false here for one result, true below for
        // the two-result difference mode.
        ASSERT_TRUE(m_single.load(L"viewpoint", false));
        m_difference.addResult(sampleResult(0));
        m_difference.addResult(sampleResult(1));
        ASSERT_TRUE(m_difference.load(L"viewpoint", true));
    }

    // The model of the columns, with the sample result(s) and the parser of that mode.
    void install(TestModel& model, const ColumnHierarchy& columns, bool differenceMode = false)
    {
        ModelContext context;
        // The context takes the addresses of the fixture's parsers and descriptors, so a model
        // installed here must not be used after the fixture is gone.
        context.storageParser = differenceMode ? &m_difference : &m_single;
        context.firstResult = sampleResult(0);
        // Single mode leaves the second result null; difference mode gives both results, matching
        // the parser that was loaded with two.
        context.secondResult = differenceMode ? sampleResult(1) : nullptr;
        context.firstDescriptor = &m_firstName;
        context.secondDescriptor = &m_secondName;
        model.setContext(context);
        // In every test here the context is set before the column hierarchy. The hierarchy is
        // passed by const reference, and the tests then read and edit the model's own tree through
        // getColumnHierarchy.
        model.setColumnHierarchy(columns);
    }

    vantri_1_4::StorageParser m_single, m_difference;
    // The result names the difference-mode test expects in resultName and in the level display
    // text, e.g. "run B" for result index 1.
    vantri_1_4::ResultDescriptor m_firstName{L"run A"}, m_secondName{L"run B"};
};

} // namespace

// The lookup key is the descriptor's levels with the top's self-time part dropped, plus a "Result
// N" part after the first level when the result index is not -1. Index 0 gives Result 1, while 1
// and 7 both give Result 2. With -1 there is no result part, so {CPU, Spin} finds
// CPU:%SelfTime:Spin.
TEST_F(ModelDoiTest, TheKeyJoinsTheLevelsWithTheResultAfterTheFirst)
{
    ColumnHierarchy columns;
    const std::wstring top = L"CPU:%SelfTime";
    addLeaf(columns, top, Column::KIND_SELF_TIME, L"R2", L"CPU:%SelfTime:Result 2");
    addLeaf(columns, top, Column::KIND_SELF_TIME, L"R1Spin", L"CPU:%SelfTime:Result 1:Spin");
    addLeaf(columns, top, Column::KIND_SELF_TIME, L"Spin", L"CPU:%SelfTime:Spin");
    addLeaf(columns, top, Column::KIND_SELF_TIME, L"R2Spin", L"CPU:%SelfTime:Result 2:Spin");
    TestModel model;
    install(model, columns);
    // Looks up by plain internal name in the installed model's tree, not in the local columns.
    const auto leaf = [&](const std::wstring& plain) { return model.getColumnHierarchy().findColumn(plain); };

    struct KeyCase {
        std::vector<std::wstring> levels;
        int resultIndex;
        std::wstring leaf;
    };
    const KeyCase cases[] = {
        {{L"CPU"}, 1, L"CPU:%SelfTime:Result 2"},
        {{L"CPU", L"Spin"}, 0, L"CPU:%SelfTime:Result 1:Spin"},
        {{L"CPU", L"Spin"}, -1, L"CPU:%SelfTime:Spin"},
        {{L"CPU", L"Spin"}, 7, L"CPU:%SelfTime:Result 2:Spin"},
    };
    for (const KeyCase& c : cases) {
        // Tags any failure with the expected leaf's plain name, since all four cases share one
        // loop.
        SCOPED_TRACE(testing::Message() << c.leaf);
        // ASSERT first, so a missing leaf fails the case instead of quietly comparing -1 with -1.
        ASSERT_GE(leaf(c.leaf), 0);
        EXPECT_EQ(model.findDoiColumn(descriptor(c.levels, c.resultIndex)), leaf(c.leaf));
    }
}

// A top is reduced to its first level only when its plain name holds the exact ":%SelfTime" part
// and its kind is exactly the self-time kind; then descriptor {CPU} matches column 0. Kind 0, a
// missing colon or an added no-legend bit leaves the column unmatched, and the lookup returns -1.
TEST_F(ModelDoiTest, OnlySelfTimeTopLevelColumnsLoseTheirSelfTimePart)
{
    struct TopCase {
        const wchar_t* plain;
        int kind;
        bool matches;
    };
    const TopCase cases[] = {
        {L"CPU:%SelfTime", Column::KIND_SELF_TIME, true},
        {L"CPU:%SelfTime", 0, false},
        {L"CPU%SelfTime", Column::KIND_SELF_TIME, false},
        {L"CPU:%SelfTime", Column::KIND_SELF_TIME | Column::KIND_NO_LEGEND, false},
    };
    for (const TopCase& c : cases) {
        // A fresh tree and model for each case, so the single column is index 0 every time.
        ColumnHierarchy columns;
        addPlain(columns, c.plain, quor4_2::FT_TIME, c.kind);
        TestModel model;
        install(model, columns);
        EXPECT_EQ(model.findDoiColumn(descriptor({L"CPU"})), c.matches ? 0 : -1) << c.plain << " kind " << c.kind;
    }
}

// Three tops each hold a leaf with the same plain name K. The lookup takes the first top in tree
// order whose group fits the descriptor's column type.
TEST_F(ModelDoiTest, TheFirstMatchInTreeOrderWinsAndSkippedTopsAreNeverSearched)
{
    ColumnHierarchy columns;
    // Its count header type puts it in another group, so a time descriptor passes over it even
    // though it comes first.
    addLeaf(columns, L"Counts", 0, L"X", L"K", quor4_2::FT_COUNT); // another group
    addLeaf(columns, L"First", 0, L"X", L"K");
    addLeaf(columns, L"Second", 0, L"X", L"K");
    TestModel model;
    install(model, columns);
    // The expected index is First's first bottom-level leaf, not the top itself.
    const int first =
        model.getColumnHierarchy().getBottomLevelChildren(model.getColumnHierarchy().findColumn(L"First"))[0];
    EXPECT_EQ(model.findDoiColumn(descriptor({L"K"})), first);

    // A kind-2 top that stays in the tree (set after installing) is passed over.
    ColumnHierarchy& tree = model.getColumnHierarchy();
    // The kind is changed on the model's tree after installing, so the column stays in the tree,
    // but the lookup must skip it and move on to Second.
    tree.get(tree.findColumn(L"First"))->m_kind = Column::KIND_DROPPED;
    const int second = tree.getBottomLevelChildren(tree.findColumn(L"Second"))[0];
    EXPECT_EQ(model.findDoiColumn(descriptor({L"K"})), second);
    // The count group is searched only for a count descriptor.
    const int counts = tree.getBottomLevelChildren(tree.findColumn(L"Counts"))[0];
    // The same levels with the count type reach the Counts leaf, the one the time lookups skipped.
    EXPECT_EQ(model.findDoiColumn(descriptor({L"K"}, -1, -1, quor4_2::FT_COUNT)), counts);
}

// The current expansion level picks which ancestor of the matching leaf is returned. Both -1 and
// the last index 2 give the leaf C, 1 gives B and 0 gives A. An index past the last level, such as
// 5, is treated as the last.
TEST_F(ModelDoiTest, TheCurrentLevelClimbsFromTheMatchingLeaf)
{
    ColumnHierarchy columns;
    // One three-level path A, B, C with kind 0 on every level; its plain name is the whole joined
    // path.
    const int leaf = columns.insertColumn(0, {L"A", L"B", L"C"}, {L"A", L"B", L"C"}, quor4_2::FT_TIME, {L"", L"", L""},
                                          Column::ADD_NEW, L"A:B:C", true, {0, 0, 0});
    ASSERT_GE(leaf, 0);
    TestModel model;
    install(model, columns);
    const ColumnHierarchy& tree = model.getColumnHierarchy();
    const int c = tree.findColumn(L"A:B:C"), b = tree.getParent(c), a = tree.getParent(b);
    const std::vector<std::wstring> levels{L"A", L"B", L"C"};
    EXPECT_EQ(model.findDoiColumn(descriptor(levels, -1, -1)), c);
    EXPECT_EQ(model.findDoiColumn(descriptor(levels, -1, 2)), c);
    EXPECT_EQ(model.findDoiColumn(descriptor(levels, -1, 1)), b);
    EXPECT_EQ(model.findDoiColumn(descriptor(levels, -1, 0)), a);
    EXPECT_EQ(model.findDoiColumn(descriptor(levels, -1, 5)), c); // beyond the last level: the last

    // An invalid flag, an empty level list, or a last level that names no leaf each give -1, even
    // when the first levels match.
    DoiDescriptor invalid = descriptor(levels);
    invalid.m_bValid = false;
    EXPECT_EQ(model.findDoiColumn(invalid), -1);
    EXPECT_EQ(model.findDoiColumn(descriptor({})), -1);
    EXPECT_EQ(model.findDoiColumn(descriptor({L"A", L"B", L"D"})), -1);
}

// setDoi looks the descriptor up and falls back to column 0 when nothing matches. getDoi then
// rebuilds a descriptor from the chosen column, filling display names, table and viewpoint that
// the set descriptor never carried.
TEST_F(ModelDoiTest, SetDoiFallsBackToColumnZeroAndGetDoiDescribesTheColumn)
{
    ColumnHierarchy columns;
    addMetric(columns, L"CPUTime:EffectiveTime", quor4_2::FT_TIME);
    addMetric(columns, L"CPUTime:SpinTime", quor4_2::FT_TIME);
    addMetric(columns, L"SampleCount", quor4_2::FT_COUNT);
    TestModel model;
    install(model, columns);
    const ColumnHierarchy& tree = model.getColumnHierarchy();
    // The top CPUTime:%SelfTime holds both CPUTime leaves, while SampleCount is a single top in
    // the count group.
    const int cpu = tree.findColumn(L"CPUTime:%SelfTime");
    const int spin = tree.findColumn(L"CPUTime:%SelfTime:SpinTime");
    const int count = tree.findColumn(L"SampleCount:%SelfTime");

    EXPECT_EQ(model.getDoiColumn(), -1);
    EXPECT_EQ(model.getDoi(), DoiDescriptor()); // no DOI column yet: the default descriptor

    model.setDoi(descriptor({L"CPUTime", L"SpinTime"}));
    EXPECT_EQ(model.getDoiColumn(), spin);
    const DoiDescriptor spinDoi = model.getDoi();
    EXPECT_TRUE(spinDoi.m_bValid);
    EXPECT_EQ(spinDoi.m_resultIndex, -1);
    EXPECT_EQ(spinDoi.m_columnType, quor4_2::FT_TIME);
    // The level is the depth of the spin leaf below its top: 0 would be the top, 1 is the leaf.
    EXPECT_EQ(spinDoi.m_currentExpansionLevel, 1);
    ASSERT_EQ(spinDoi.m_expansionsLevels.size(), 2u);
    EXPECT_EQ(spinDoi.m_expansionsLevels[0].m_attributeColumnValue, L"CPUTime");
    EXPECT_EQ(spinDoi.m_expansionsLevels[1].m_attributeColumnValue, L"SpinTime");
    EXPECT_EQ(spinDoi.m_expansionsLevels[0].m_levelText5, L"CPU Time"); // the engine's display name
    EXPECT_EQ(spinDoi.m_expansionsLevels[1].m_levelText5, L"Spin Time");
    EXPECT_EQ(spinDoi.m_expansionsLevels[0].m_attributeTableToUse, L"metrics");
    // The viewpoint name given to load in SetUp.
    EXPECT_EQ(spinDoi.m_doiInfoFirst, L"viewpoint");

    DoiDescriptor cpuDoi;
    // Describing the top gives level 0, and looking that descriptor up returns the top again, so
    // describing and finding round-trip.
    ASSERT_TRUE(model.makeDoiForColumn(cpuDoi, cpu));
    EXPECT_EQ(cpuDoi.m_currentExpansionLevel, 0);
    EXPECT_EQ(model.findDoiColumn(cpuDoi), cpu);

    // A descriptor that names nothing here makes the first column the DOI column.
    model.setDoi(descriptor({L"Elsewhere"}));
    EXPECT_EQ(model.getDoiColumn(), 0);
    // A default descriptor is invalid and also lands on column 0.
    model.setDoi(DoiDescriptor());
    EXPECT_EQ(model.getDoiColumn(), 0);
    // Only with the count type does the SampleCount top match, since the time default searches the
    // other group.
    model.setDoi(descriptor({L"SampleCount"}, -1, -1, quor4_2::FT_COUNT));
    EXPECT_EQ(model.getDoiColumn(), count);
}

// selectDoiColumn returns the chosen column's header type. A marker column reports its type, but
// the DOI column stays where it was. An index outside the tree returns -1 and changes nothing.
TEST_F(ModelDoiTest, SelectDoiColumnRefusesMarkersAndColumnsThatDoNotExist)
{
    ColumnHierarchy columns;
    addMetric(columns, L"SampleCount", quor4_2::FT_COUNT);
    TestModel model;
    // Makes the model add the view's own text column, found below by the plain name Source.
    model.m_addTextColumn = true;
    install(model, columns);
    ColumnHierarchy& tree = model.getColumnHierarchy();
    // Added straight to the model's tree after installing, so the marker never went through
    // setColumnHierarchy.
    addPlain(tree, L"Marker", quor4_2::FT_MARKER);
    const int count = tree.findColumn(L"SampleCount:%SelfTime"), marker = tree.findColumn(L"Marker");
    const int text = tree.findColumn(L"Source");

    EXPECT_EQ(model.selectDoiColumn(count), quor4_2::FT_COUNT);
    EXPECT_EQ(model.getDoiColumn(), count);
    EXPECT_EQ(model.selectDoiColumn(marker), quor4_2::FT_MARKER);
    EXPECT_EQ(model.getDoiColumn(), count);
    EXPECT_EQ(model.selectDoiColumn(99), -1);
    EXPECT_EQ(model.selectDoiColumn(-1), -1);
    EXPECT_EQ(model.getDoiColumn(), count);

    // A view's own column may be chosen; it has no descriptor.
    EXPECT_EQ(model.selectDoiColumn(text), quor4_2::FT_TEXT);
    EXPECT_EQ(model.getDoiColumn(), text);
    // The text column is now the DOI column, yet getDoi yields an invalid descriptor that still
    // carries the text type.
    const DoiDescriptor doi = model.getDoi();
    EXPECT_FALSE(doi.m_bValid);
    EXPECT_EQ(doi.m_columnType, quor4_2::FT_TEXT);
}

// makeDoiForColumn returns false in every case here. With no column or no parser it leaves the
// descriptor as it was; otherwise it fills what it can and leaves the descriptor invalid.
TEST_F(ModelDoiTest, ColumnsThatCannotBeDescribedLeaveTheDescriptorInvalid)
{
    ColumnHierarchy columns;
    addMetric(columns, L"SampleCount", quor4_2::FT_COUNT);
    // A time metric at the top, while the viewpoint's time levels are two deep.
    addMetric(columns, L"EffectiveTime", quor4_2::FT_TIME);
    TestModel model;
    install(model, columns);
    const int count = model.getColumnHierarchy().findColumn(L"SampleCount:%SelfTime");
    const int flat = model.getColumnHierarchy().findColumn(L"EffectiveTime:%SelfTime");

    // After each failed call the descriptor is compared with a fresh one of the same values, to
    // show nothing was written.
    DoiDescriptor untouched = descriptor({L"keep"});
    EXPECT_FALSE(model.makeDoiForColumn(untouched, -1));
    EXPECT_EQ(untouched, descriptor({L"keep"}));
    // A model that never got setContext has no storage parser, so even column 0 cannot be
    // described.
    TestModel noParser;
    noParser.setColumnHierarchy(columns);
    EXPECT_FALSE(noParser.makeDoiForColumn(untouched, 0));
    EXPECT_EQ(untouched, descriptor({L"keep"}));

    // More levels than the path is deep: what exists is filled, and the descriptor is not valid.
    DoiDescriptor deep;
    EXPECT_FALSE(model.makeDoiForColumn(deep, flat));
    EXPECT_FALSE(deep.m_bValid);
    ASSERT_EQ(deep.m_expansionsLevels.size(), 2u);
    EXPECT_EQ(deep.m_expansionsLevels[0].m_attributeColumnValue, L"EffectiveTime");
    EXPECT_EQ(deep.m_expansionsLevels[1].m_attributeColumnValue, L"");

    // Header type 1: not a DOI type.
    model.getColumnHierarchy().get(count)->m_headerType = quor4_2::FT_INTEGER;
    DoiDescriptor integer;
    EXPECT_FALSE(model.makeDoiForColumn(integer, count));
    EXPECT_FALSE(integer.m_bValid);
    // The column type is written even though the descriptor is left invalid.
    EXPECT_EQ(integer.m_columnType, quor4_2::FT_INTEGER);
}

// In difference mode the same metric is added for results 0 and 1. Describing the second column
// carries index 1, the second result's name from the context, that name appended to the leaf's
// display text, and the difference marker. The lookup maps the descriptor back to the same column.
TEST_F(ModelDoiTest, ResultColumnsCarryTheirResultIntoTheDescriptor)
{
    ColumnHierarchy columns;
    addMetric(columns, L"CPUTime:EffectiveTime", quor4_2::FT_TIME, L"", 0);
    addMetric(columns, L"CPUTime:EffectiveTime", quor4_2::FT_TIME, L"", 1);
    TestModel model;
    install(model, columns, true);
    // The result-1 column is found by the name the naming helper gives it, not by a spelled-out
    // string.
    const int second = model.getColumnHierarchy().findColumn(quor4_2::naming::columnName(L"CPUTime:EffectiveTime", 1));
    ASSERT_GE(second, 0);
    DoiDescriptor doi;
    ASSERT_TRUE(model.makeDoiForColumn(doi, second));
    EXPECT_EQ(doi.m_resultIndex, 1);
    EXPECT_EQ(doi.m_resultName, L"run B");
    EXPECT_EQ(doi.m_expansionsLevels[1].m_attributeColumnValue, L"EffectiveTime");
    EXPECT_EQ(doi.m_expansionsLevels[1].m_levelText5, L"Effective Time: run B");
    EXPECT_EQ(doi.m_doiInfoSecond, L"difference");
    EXPECT_EQ(model.findDoiColumn(doi), second);
}

// Column i is added with header type i, so getColumnGroup of column i and columnTypeGroup of type
// i must both equal groups[i]. Types 6 and 8 have no group.
TEST_F(ModelDoiTest, GroupsKindsAndManipulatorColours)
{
    TestModel model;
    ColumnHierarchy& tree = model.getColumnHierarchy();
    const int groups[] = {0, 0, 1, 2, 1, 2, -1, 3, -1};
    for (int type = 0; type <= 8; ++type)
        addPlain(tree, L"t" + std::to_wstring(type), type, type == 3 ? Column::KIND_FIRST_RESULT : 0);
    // The tree's indices are prepared after the direct inserts and before the per-column queries.
    tree.prepareIndices(false);
    for (int type = 0; type <= 8; ++type) {
        EXPECT_EQ(model.getColumnGroup(type), groups[type]) << type;
        EXPECT_EQ(vantri_1_4::columnTypeGroup(type), groups[type]) << type;
    }
    EXPECT_EQ(vantri_1_4::columnTypeGroup(-1), -1);
    // Column 9 does not exist: its group is -1, and getColumnKind gives 0 for it and for -1.
    EXPECT_EQ(model.getColumnGroup(9), -1);
    EXPECT_EQ(model.getColumnKind(3), Column::KIND_FIRST_RESULT);
    EXPECT_EQ(model.getColumnKind(-1), 0);
    EXPECT_EQ(model.getColumnKind(9), 0);

    // Without a result every name has the default colour.
    EXPECT_EQ(model.findManipulator(L"EffectiveTime"), brisel_2_9::ModelTabular::kDefaultBarColour);
    // A context holding only the first result, with no parser, is what the manipulator lookup uses
    // here.
    ModelContext context;
    context.firstResult = sampleResult(0);
    model.setContext(context);
    // EffectiveTime gets its own colour from the result, CPUTime gets the default, and an unknown
    // name gets a colour that differs from the default.
    EXPECT_EQ(model.findManipulator(L"EffectiveTime"), (ulmo::_color{58, 134, 80, 255, 0}));
    EXPECT_EQ(model.findManipulator(L"CPUTime"), brisel_2_9::ModelTabular::kDefaultBarColour);
    EXPECT_EQ(model.findManipulator(L"NoSuchMetric"), (ulmo::_color{52, 115, 212, 255, 0}));
}

// The dump writes the valid flag, column type, current level and level count, then three fields
// per level, and returns the stream so more can follow; the display text fields are never written.
TEST(DoiDump, WritesEveryFieldTheLogNeeds)
{
    std::wostringstream plain;
    // The trailing bar shows the returned stream is usable and that nothing follows the closing
    // brace, not even a newline.
    brisel_2_9::dumpDoiDescriptor(plain, DoiDescriptor()) << L"|";
    EXPECT_EQ(plain.str(), L"doi {\nm_bValid = 0\nm_columnType = 0\nm_currentExpansionLevel = -1"
                           L"\nm_expansionsLevels.size() = 0\n}|");

    // Column type -2 shows the type is printed as a plain signed number.
    DoiDescriptor doi = descriptor({L"CPUTime"}, -1, -1, -2);
    doi.m_expansionsLevels[0].m_attributeTableToUse = L"metrics";
    doi.m_expansionsLevels[0].m_attributeColumnToDisplay = L"name";
    doi.m_expansionsLevels[0].m_levelText3 = L"not written";
    doi.m_expansionsLevels[0].m_levelText5 = L"not written either";
    std::wostringstream full;
    brisel_2_9::dumpDoiDescriptor(full, doi);
    EXPECT_EQ(full.str(), L"doi {\nm_bValid = 1\nm_columnType = -2\nm_currentExpansionLevel = -1"
                          L"\nm_expansionsLevels.size() = 1"
                          L"\nm_expansionsLevels[0].m_attributeTableToUse = metrics"
                          L"\nm_expansionsLevels[0].m_attributeColumnToDisplay = name"
                          L"\nm_expansionsLevels[0].m_attributeColumnValue = CPUTime\n}");
}
