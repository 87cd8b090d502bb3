// The assembly model, headless: how its rows are built from instructions, labels and code ranges,
// the jump links, the row queries and metric values, the address and separator texts, and the
// drawing of separators and links on the recording painter.
#include <gtest/gtest.h>

#include <limits>

#include "model/model_assembly.h"
#include "support/fake_grid_control.h"
#include "support/recording_painter.h"
#include "viewmodels/assembly_rows.h"
#include "viewmodels/view_model_fakes.h"

using namespace brisel_test;
using brisel_2_9::ModelAssembly;
using vantri_1_4::ColumnHierarchy;

namespace {

// The value getRowJumpTarget gives for any row without a link, rows outside the model included.
constexpr std::uint64_t kNone = ModelAssembly::kNoJumpTarget;
// The largest address, used to check that the address texts show all 64 bits.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Lists the code ranges the model kept as (start, size) pairs, in the model's own order, so that
// cases can compare them with a plain vector.
std::vector<std::pair<std::uint64_t, std::uint64_t>> describeRanges(const ModelAssembly& model)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (const ModelAssembly::CodeRange& range : model.getCodeRanges())
        out.emplace_back(range.startAddress, range.size);
    return out;
}

} // namespace

// Row codes from describeRows: Rn@k is a separator for kept range n standing before instruction k,
// L@k is a label row before instruction k, and I@k is instruction k itself; the separator comes
// first, then the label, then the instruction.
TEST(AssemblyRows, SeparatorsAndLabelsStandBeforeTheirInstruction)
{
    using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    struct Case {
        const char* name;
        std::vector<Instruction> instructions;
        std::vector<ScriptedRange> ranges;
        std::vector<std::string> rows;
        Ranges kept;
    };
    // The n in Rn indexes the kept list, not the provider's list. In the zero-size case the range
    // at 0x14 becomes R0 once the zero-size range is dropped. A kept range whose start matches no
    // instruction stays listed but gives no separator. Duplicate starts give one separator, for
    // the first range.
    const Case cases[] = {
        {"instructions only", {at(0x10), at(0x14)}, {}, {"I@0", "I@1"}, {}},
        {"separator, label, instruction",
         {at(0x10, L"f"), at(0x14)},
         {{0x10, 8}},
         {"R0@0", "L@0", "I@0", "I@1"},
         {{0x10, 8}}},
        {"two ranges: records plus two rows plus one per label",
         {at(0x10), at(0x14, L".L1"), at(0x40), at(0x44)},
         {{0x10, 8}, {0x40, 8}},
         {"R0@0", "I@0", "L@1", "I@1", "R1@2", "I@2", "I@3"},
         {{0x10, 8}, {0x40, 8}}},
        {"ranges kept in the provider's order",
         {at(0x10), at(0x40)},
         {{0x40, 8}, {0x10, 8}},
         {"R1@0", "I@0", "R0@1", "I@1"},
         {{0x40, 8}, {0x10, 8}}},
        {"duplicate starts: one separator, the first range",
         {at(0x10), at(0x14)},
         {{0x10, 8}, {0x10, 4}},
         {"R0@0", "I@0", "I@1"},
         {{0x10, 8}, {0x10, 4}}},
        {"a zero-size range is left out",
         {at(0x10), at(0x14)},
         {{0x10, 0}, {0x14, 4}},
         {"I@0", "R0@1", "I@1"},
         {{0x14, 4}}},
        {"a start that matches no instruction", {at(0x10), at(0x14)}, {{0x12, 4}}, {"I@0", "I@1"}, {{0x12, 4}}},
        {"a range without start or size is left out",
         {at(0x10)},
         {{std::nullopt, 4}, {0x10, std::nullopt}},
         {"I@0"},
         {}},
        {"two records at one address each get a separator",
         {at(0x10), at(0x10)},
         {{0x10, 4}},
         {"R0@0", "I@0", "R0@1", "I@1"},
         {{0x10, 4}}},
        {"no records, no rows, ranges or not", {}, {{0x10, 4}}, {}, {{0x10, 4}}},
    };
    // Each case builds a fresh model, so no rows or ranges carry over from one case to the next.
    for (const Case& c : cases) {
        ModelAssembly model;
        model.setData(instructionRecords(c.instructions), rangeTarget(c.ranges));
        EXPECT_EQ(describeRows(model), c.rows) << c.name;
        EXPECT_EQ(describeRanges(model), c.kept) << c.name;
        // The row count includes separator and label rows, so it equals the number of row codes.
        EXPECT_EQ(model.getDataRowCount(), int(c.rows.size())) << c.name;
    }
}

TEST(AssemblyRows, TheSizeOfARangeIsAskedOnlyWhenItsStartIsKnown)
{
    // sizeAsked is a static counter shared by all fake ranges, so it is reset before the model is
    // built.
    FakeCodeRange::sizeAsked = 0;
    ModelAssembly model;
    model.setData(instructionRecords({at(0x10)}), rangeTarget({{std::nullopt, 4}}));
    // A range with no start is dropped before its size is read.
    EXPECT_EQ(FakeCodeRange::sizeAsked, 0);
}

TEST(AssemblyRows, ALabelThatIsNoTextGivesNoLabelRow)
{
    // Built by hand so that the label and text fields, though typed as text, hold integer values.
    auto* records = new MemoryRecordSet;
    records->add(L"rva", quor4_2::FT_INTEGER, ints({0x10, 0x14}))
        .add(L"size", quor4_2::FT_INTEGER, ints({4, 4}))
        .add(L"line", quor4_2::FT_INTEGER, ints({0, 0}))
        .add(L"jump_target", quor4_2::FT_INTEGER, ints({-1, -1}))
        .add(L"label", quor4_2::FT_TEXT, ints({7, 8}))
        .add(L"text", quor4_2::FT_TEXT, ints({1, 2}));
    ModelAssembly model;
    model.setData(share(records), rangeTarget({}));
    // A label value that is not text gives no label row; the instruction rows remain.
    EXPECT_EQ(describeRows(model), (std::vector<std::string>{"I@0", "I@1"}));
    model.setAddressMode(ModelAssembly::hexAddress);
    // The text field holds no text either, so only the four leading spaces of an instruction row
    // remain.
    EXPECT_EQ(model.getAssemblyText(0, ModelAssembly::hexAddress), L"    ");
}

TEST(AssemblyRows, DataGivenAgainReplacesRowsAndRanges)
{
    ModelAssembly model;
    const auto records = instructionRecords({at(0x10, L"f"), at(0x14)});
    model.setData(records, rangeTarget({{0x10, 8}}));
    // Giving the same data twice leaves one set of rows and one range, not two.
    model.setData(records, rangeTarget({{0x10, 8}}));
    EXPECT_EQ(describeRows(model), (std::vector<std::string>{"R0@0", "L@0", "I@0", "I@1"}));
    EXPECT_EQ(describeRanges(model).size(), 1u);

    // Without a target, or a target without a function instance: no ranges, no separators.
    model.setData(records, nullptr);
    // With a null target the label row stays, but the separator goes.
    EXPECT_EQ(describeRows(model), (std::vector<std::string>{"L@0", "I@0", "I@1"}));
    // This target gives no ranges, so three rows remain: the label and the two instructions.
    model.setData(records, olmix2::sptr_t<quor4_2::ITarget>(new RangeTarget(std::nullopt)));
    EXPECT_TRUE(model.getCodeRanges().empty());
    EXPECT_EQ(model.getDataRowCount(), 3);
}

TEST(AssemblyRows, NoRecordSetOrTooFewFieldsGivesNoRows)
{
    ModelAssembly model;
    model.setData(instructionRecords({at(0x10)}), rangeTarget({{0x10, 4}}));
    // A null record set clears the rows left by the previous call.
    model.setData(nullptr, rangeTarget({{0x10, 4}}));
    EXPECT_EQ(model.getDataRowCount(), 0);

    // Five fields, without the text field, are too few, and the model builds no rows from them.
    auto* fiveFields = new MemoryRecordSet;
    fiveFields->add(L"rva", quor4_2::FT_INTEGER, ints({0x10}))
        .add(L"size", quor4_2::FT_INTEGER, ints({4}))
        .add(L"line", quor4_2::FT_INTEGER, ints({0}))
        .add(L"jump_target", quor4_2::FT_INTEGER, ints({-1}))
        .add(L"label", quor4_2::FT_TEXT, {variant_t(L"f")});
    model.setData(share(fiveFields), rangeTarget({{0x10, 4}}));
    EXPECT_EQ(model.getDataRowCount(), 0);
    // Queries on a row of an empty model give an empty text and address 0 rather than failing.
    EXPECT_EQ(model.getAssemblyText(0, ModelAssembly::hexAddress), L"");
    EXPECT_EQ(model.getRowAddress(0), 0u);
}

TEST(AssemblyRows, OnlyAJumpToTheStartOfAnInstructionOfTheViewIsALink)
{
    std::vector<Instruction> code{at(0x10), at(0x14), at(0x18, L".L1"), at(0x1c), at(0x20), at(0x24)};
    code[0].jumpTarget = 0x18;   // the start of an instruction: a link
    code[1].jumpTarget = 0x19;   // inside the four bytes at 0x18
    code[3].jumpTarget = 0x1000; // outside the view
    code[4].jumpTarget = 0x10;   // backwards, to the first instruction
    // code[2] and code[5] jump nowhere (all ones).
    ModelAssembly model;
    // One range of 0x18 bytes from 0x10 covers all six four-byte instructions and gives the single
    // separator row.
    model.setData(instructionRecords(code), rangeTarget({{0x10, 0x18}}));
    ASSERT_EQ(describeRows(model), (std::vector<std::string>{"R0@0", "I@0", "I@1", "L@2", "I@2", "I@3", "I@4", "I@5"}));
    // Indexed by row. Row 1 (I@0) links to 0x18 and row 6 (I@4) links back to 0x10. Row 2 (a jump
    // to 0x19, inside an instruction) and row 5 (a jump to 0x1000, past the records) get kNone, as
    // do the separator and label rows.
    const std::uint64_t expected[] = {kNone, 0x18, kNone, kNone, kNone, kNone, 0x10, kNone};
    for (int row = 0; row < model.getDataRowCount(); ++row) {
        EXPECT_EQ(model.getRowJumpTarget(row), expected[row]) << row;
        // hasJumpLink agrees with getRowJumpTarget on every row.
        EXPECT_EQ(model.hasJumpLink(row), expected[row] != kNone) << row;
    }

    // A jump target field value of -1 as a signed integer is all ones too; a value that is no
    // integer jumps nowhere.
    auto* records = new MemoryRecordSet;
    records->add(L"rva", quor4_2::FT_INTEGER, ints({0x10, 0x14}))
        .add(L"size", quor4_2::FT_INTEGER, ints({4, 4}))
        .add(L"line", quor4_2::FT_INTEGER, ints({0, 0}))
        .add(L"jump_target", quor4_2::FT_INTEGER, {variant_t(-1ll), variant_t(L"0x10")})
        .add(L"label", quor4_2::FT_TEXT, {variant_t(L""), variant_t(L"")})
        .add(L"text", quor4_2::FT_TEXT, {variant_t(L"a"), variant_t(L"b")});
    // No target, so no separator: rows 0 and 1 are the two instructions.
    model.setData(share(records), nullptr);
    EXPECT_FALSE(model.hasJumpLink(0));
    EXPECT_FALSE(model.hasJumpLink(1));
}

TEST(AssemblyRows, AJumpIsALinkWhateverTheOrderOfTheRecords)
{
    // Records out of address order: a target is found whether its record comes before or after the
    // jumping one.
    std::vector<Instruction> code{at(0x30), at(0x10), at(0x20)};
    code[0].jumpTarget = 0x10;
    code[1].jumpTarget = 0x30;
    code[2].jumpTarget = 0x24;
    ModelAssembly model;
    model.setData(instructionRecords(code), rangeTarget({}));
    EXPECT_EQ(model.getRowJumpTarget(0), 0x10u);
    EXPECT_EQ(model.getRowJumpTarget(1), 0x30u);
    // 0x24 is the address of no record, so there is no link.
    EXPECT_EQ(model.getRowJumpTarget(2), kNone);
}

TEST(AssemblyRows, EveryRowAnswersForTheInstructionItStandsBefore)
{
    std::vector<Instruction> code{at(0x10, L"f"), at(0x14)};
    // A size of 3 tells this instruction's size apart from the four bytes the second instruction
    // reports.
    code[0].size = 3;
    code[0].jumpTarget = 0x14;
    ModelAssembly model;
    model.setData(instructionRecords(code), rangeTarget({{0x10, 8}}));
    ASSERT_EQ(model.getDataRowCount(), 4); // R0@0 L@0 I@0 I@1
    struct Expected {
        std::uint64_t address, size;
        bool label, range;
    };
    // Separator and label rows answer with the address and size of the instruction they stand
    // before; only the two flags tell the row kinds apart.
    const Expected expected[] = {
        {0x10, 3, false, true}, {0x10, 3, true, false}, {0x10, 3, false, false}, {0x14, 4, false, false}};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(model.getRowAddress(row), expected[row].address) << row;
        EXPECT_EQ(model.getRowInstructionSize(row), expected[row].size) << row;
        EXPECT_EQ(model.isLabelRow(row), expected[row].label) << row;
        EXPECT_EQ(model.isCodeRangeRow(row), expected[row].range) << row;
    }
    // Rows outside the rows answer nothing.
    for (int row : {-1, 4, 1000}) {
        // Negative and past-the-end rows give zero, kNone and false.
        EXPECT_EQ(model.getRowAddress(row), 0u) << row;
        EXPECT_EQ(model.getRowInstructionSize(row), 0u) << row;
        EXPECT_EQ(model.getRowJumpTarget(row), kNone) << row;
        EXPECT_FALSE(model.isLabelRow(row)) << row;
        EXPECT_FALSE(model.isCodeRangeRow(row)) << row;
    }
}

namespace {

// The view the text and drawing tests share: a metric column "A" (its values per record 5, 0, 7,
// 3), one code range over the code, a label "start" on the first instruction and ".L1" on the
// last; the second instruction jumps to the last.
//   row 0  R0@0   "; ---- Range 0xa0-0xd0 ----"
//   row 1  L@0    "start:"
//   row 2  I@0    "    push<TAB>rbp"
//   row 3  I@1    "    jne .L1"        link to 0xa8
//   row 4  I@2    "    "               (no text)
//   row 5  L@3    ".L1:"
//   row 6  I@3    "    ret"
class AssemblyView : public ::testing::Test {
protected:
    // Builds the shared view drawn above. The context gives the model its grid control, setData
    // builds the rows, the hierarchy adds metric column A, and loadData then rebuildRows fill its
    // values.
    void SetUp() override
    {
        std::vector<Instruction> code{at(0xa0, L"start"), at(0xa4), at(0xa6), at(0xa8, L".L1")};
        code[0].text = L"push\trbp";
        code[1].text = L"jne .L1";
        // Sizes of 2 let the following instructions start at 0xa6 and 0xa8.
        code[1].size = 2;
        code[1].jumpTarget = 0xa8;
        code[2].size = 2;
        code[3].text = L"ret";
        m_control = new FakeGridControl;
        brisel_2_9::ModelContext context;
        context.owner = m_control;
        m_model.setContext(context);
        // One range of 48 bytes from 0xa0 ends at 0xa0 + 0x30 = 0xd0, the separator's text.
        m_model.setData(instructionRecords(code), rangeTarget({{0xa0, 48}}));
        ColumnHierarchy columns;
        addMetric(columns, L"A", quor4_2::FT_COUNT);
        m_model.setColumnHierarchy(columns);
        auto* data = new MemoryRecordSet;
        data->add(L"A", quor4_2::FT_COUNT, ints({5, 0, 7, 3}));
        m_model.loadData(share(data), nullptr);
        m_model.rebuildRows();
        m_model.setRowWindow(0, 0);
        // The metric column comes first, ahead of the model's own assembly and address columns.
        m_metric = 0;
    }

    std::wstring text(int row, int column) const { return m_model.GetCellText(row, column); }
    int address() const { return m_model.getAddressColumn(); }
    int assembly() const { return m_model.getAssemblyColumn(); }

    // The first catalog gives the model's texts seen by the caption, menu and separator tests, and
    // keys it lacks, such as assemblyColumnName, come back as the key. The second gives
    // %SelectedInfoText for the footer.
    CatalogFolder m_catalogs{"codeRangeText=Range\nhexMenuItem=Hex\naddressColumnName=Adresse\n",
                             "%SelectedInfoText=%1 selected\n"};
    ModelAssembly m_model;
    FakeGridControl* m_control = nullptr;
    int m_metric = -1;
};

} // namespace

TEST_F(AssemblyView, TheOwnColumnsFollowTheMetricsAndAreFoundAgainOnEveryInstall)
{
    // One metric plus the assembly and address columns.
    EXPECT_EQ(m_model.GetColumnCount(), 3);
    EXPECT_EQ(assembly(), 1);
    EXPECT_EQ(address(), 2);
    EXPECT_EQ(m_model.GetMainColumn(), assembly());
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(m_model.isNonMetricColumn(c), c != m_metric) << c;

    ColumnHierarchy columns;
    addMetric(columns, L"A", quor4_2::FT_COUNT);
    addMetric(columns, L"B", quor4_2::FT_TIME);
    // With two metrics both own columns move right by one, so their indices must be asked again
    // after each install rather than kept.
    m_model.setColumnHierarchy(columns);
    EXPECT_EQ(assembly(), 2);
    EXPECT_EQ(address(), 3);
    EXPECT_EQ(m_model.GetMainColumn(), 2);
}

TEST_F(AssemblyView, CaptionsComeFromTheCatalogOrAreTheKey)
{
    EXPECT_EQ(m_model.GetColumnCaption(address()), L"Adresse");
    // assemblyColumnName is not in the fixture's catalog, so the key itself is the caption.
    EXPECT_EQ(m_model.GetColumnCaption(assembly()), L"assemblyColumnName");
    EXPECT_EQ(m_model.GetColumnTooltip(address()), L"Adresse");
    // A metric column's caption is whatever the tabular base class gives.
    EXPECT_EQ(m_model.GetColumnCaption(m_metric), m_model.ModelTabular::GetColumnCaption(m_metric));
    EXPECT_EQ(ModelAssembly::getAddressModeCount(), 2);
    EXPECT_EQ(ModelAssembly::getAddressModeMenuText(0), L"Hex");
    EXPECT_EQ(ModelAssembly::getAddressModeMenuText(1), L"decimalMenuItem");
    // Indices outside the two modes give an empty text.
    EXPECT_EQ(ModelAssembly::getAddressModeMenuText(2), L"");
    EXPECT_EQ(ModelAssembly::getAddressModeMenuText(-1), L"");
}

TEST_F(AssemblyView, AssemblyTextsPerRowKind)
{
    // The cells show the tab in push rbp as four spaces; row 4 is an instruction with no text, so
    // only its indent remains.
    const std::wstring expected[] = {
        L"; ---- Range 0xa0-0xd0 ----", L"start:", L"    push    rbp", L"    jne .L1", L"    ", L".L1:", L"    ret"};
    ASSERT_EQ(m_model.getDataRowCount(), 7);
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(text(row, assembly()), expected[row]) << row;
    // Before tab expansion.
    EXPECT_EQ(m_model.getAssemblyText(2, ModelAssembly::hexAddress), L"    push\trbp");
    // The mode passed in decides the separator's number format, here decimal while the cells still
    // show hex.
    EXPECT_EQ(m_model.getAssemblyText(0, ModelAssembly::decimalAddress), L"; ---- Range 160-208 ----");
}

TEST_F(AssemblyView, AddressTextsInEachMode)
{
    struct Case {
        int mode;
        std::uint64_t address;
        const wchar_t* text;
    };
    // The address column's hex is uppercase with 0x and no padding. Decimal reaches the full
    // 64-bit range. Mode 7 is no mode and gives an empty cell.
    const Case cases[] = {
        {ModelAssembly::hexAddress, 171, L"0xAB"},
        {ModelAssembly::hexAddress, 0, L"0x0"},
        {ModelAssembly::hexAddress, kMax, L"0xFFFFFFFFFFFFFFFF"},
        {ModelAssembly::decimalAddress, 171, L"171"},
        {ModelAssembly::decimalAddress, 0, L"0"},
        {ModelAssembly::decimalAddress, kMax, L"18446744073709551615"},
        {7, 171, L""},
    };
    for (const Case& c : cases) {
        ModelAssembly model;
        // Each case uses a one-instruction model with no metric columns.
        model.setData(instructionRecords({at(c.address)}), nullptr);
        ColumnHierarchy none;
        model.setColumnHierarchy(none);
        model.setAddressMode(ModelAssembly::addressMode_t(c.mode));
        // Even an unknown mode is given back as it was set.
        EXPECT_EQ(model.getAddressMode(), c.mode);
        EXPECT_EQ(model.GetCellText(0, model.getAddressColumn()), c.text) << c.address << " mode " << c.mode;
    }
}

TEST_F(AssemblyView, SeparatorTextsInEachModeWrapPastTheLastAddress)
{
    struct Case {
        std::uint64_t start, size;
        int mode;
        const wchar_t* text;
    };
    // Hex separators are lowercase, unlike the address column. An unknown mode shows decimal. The
    // end is start plus size modulo 2^64: 0xfffffffffffffff0 + 0x20 gives 0x10, shown in decimal
    // as 16.
    const Case cases[] = {
        {160, 48, ModelAssembly::hexAddress, L"; ---- Range 0xa0-0xd0 ----"},
        {160, 48, ModelAssembly::decimalAddress, L"; ---- Range 160-208 ----"},
        {160, 48, 7, L"; ---- Range 160-208 ----"},
        {0xfffffffffffffff0, 0x20, ModelAssembly::hexAddress, L"; ---- Range 0xfffffffffffffff0-0x10 ----"},
        {0xfffffffffffffff0, 0x20, ModelAssembly::decimalAddress, L"; ---- Range 18446744073709551600-16 ----"},
    };
    for (const Case& c : cases) {
        ModelAssembly model;
        model.setData(instructionRecords({at(c.start)}), rangeTarget({{c.start, c.size}}));
        ColumnHierarchy none;
        model.setColumnHierarchy(none);
        model.setAddressMode(ModelAssembly::addressMode_t(c.mode));
        ASSERT_TRUE(model.isCodeRangeRow(0));
        EXPECT_EQ(model.GetCellText(0, model.getAssemblyColumn()), c.text) << c.start << " mode " << c.mode;
    }
}

TEST_F(AssemblyView, SwitchingTheAddressModeChangesOnlyAddressesAndSeparators)
{
    // Collects every cell from the footer row -1 through the last row, row by row, column by
    // column.
    const auto all = [this] {
        std::vector<std::wstring> cells;
        for (int row = -1; row < m_model.getDataRowCount(); ++row)
            for (int c = 0; c < m_model.GetColumnCount(); ++c)
                cells.push_back(text(row, c));
        return cells;
    };
    const std::vector<std::wstring> hex = all();
    m_model.setAddressMode(ModelAssembly::decimalAddress);
    const std::vector<std::wstring> decimal = all();
    const int columns = m_model.GetColumnCount();
    for (std::size_t i = 0; i < hex.size(); ++i) {
        // Turns the flat index back into row and column; the -1 accounts for the footer row
        // collected first.
        const int row = int(i) / columns - 1, column = int(i) % columns;
        // Only address cells, and the assembly cells of separator rows, may differ between the two
        // modes.
        const bool follows = row >= 0 && (column == address() || (column == assembly() && m_model.isCodeRangeRow(row)));
        EXPECT_EQ(hex[i] != decimal[i], follows) << "row " << row << " column " << column;
    }
    // Row 0 is the separator; its address cell shows the address of the instruction at 0xa0.
    EXPECT_EQ(text(0, address()), L"160"); // the separator shows the address of its instruction
    m_model.setAddressMode(ModelAssembly::hexAddress);
    // Switching back restores every cell exactly.
    EXPECT_EQ(all(), hex);
    EXPECT_EQ(text(0, address()), L"0xA0");
    EXPECT_EQ(text(6, address()), L"0xA8");
}

TEST_F(AssemblyView, AlignmentsAndMetricValuesPerRowKind)
{
    for (int row = -1; row < m_model.getDataRowCount(); ++row) {
        // Each of the three columns keeps a single alignment on every row, footer included.
        EXPECT_EQ(m_model.GetCellAlignment(row, assembly()), 33) << row;
        EXPECT_EQ(m_model.GetCellAlignment(row, address()), 34) << row;
        EXPECT_EQ(m_model.GetCellAlignment(row, m_metric), 34) << row;
    }
    // Records 0-3 hold 5, 0, 7, 3; label and separator rows hold nothing.
    const wchar_t* values[] = {L"", L"", L"5", L"", L"7", L"", L"3"};
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(text(row, m_metric), values[row]) << row;
        EXPECT_EQ(m_model.getCellValue(row, m_metric).isEmpty(), row < 2 || row == 5) << row;
    }
    // Any record set handed in is read by record too, as the hottest-row search does.
    auto* other = new MemoryRecordSet;
    other->add(L"A", quor4_2::FT_COUNT, ints({1, 2, 3, 4}));
    const auto records = share(other);
    std::vector<int> map;
    // Maps the fields of the other record set onto the view's columns.
    m_model.buildFieldColumnMap(map, records);
    // Row 3 is I@1, record 1, which holds 2 in this set. Row 5 is a label and row 7 lies past the
    // rows, so both give empty values.
    EXPECT_EQ(m_model.readCellValue(records, map, 3, unsigned(m_metric)).toDouble(), 2.0);
    EXPECT_TRUE(m_model.readCellValue(records, map, 5, unsigned(m_metric)).isEmpty());
    EXPECT_TRUE(m_model.readCellValue(records, map, 7, unsigned(m_metric)).isEmpty());

    // Hotspots pass over label and separator rows.
    m_model.selectDoiColumn(m_metric);
    m_model.computeHotspotRows();
    // Ranked by value: 7 at row 4, 5 at row 2, then 3 at row 6. Row 3's zero is not a hotspot,
    // since the smallest is row 6.
    EXPECT_EQ(m_model.getLargestHotspot(), 4);
    EXPECT_EQ(m_model.getSmallestHotspot(), 6);
    EXPECT_EQ(m_model.findNextHotspot(4), 2);
    EXPECT_EQ(m_model.findNextHotspot(2), 6);
}

TEST_F(AssemblyView, ASeparatorsAssemblyTextIsDarkRedUnlessSelected)
{
    const ulmo::_color proposed{10, 20, 30, 255, 0};
    struct Case {
        int row, column, state;
        bool inWindow;
        bool red;
    };
    const int asm_ = assembly(), addr = address();
    const Case cases[] = {
        {0, asm_, 0, true, true},                                             // separator
        {0, asm_, zindelgrid_61::IDrawingModel::STATE_SELECTED, true, false}, // selected
        {0, asm_, zindelgrid_61::IDrawingModel::STATE_CURRENT, true, true},   // current, not selected
        {0, asm_, 0, false, true},                                            // outside the row window too
        {0, addr, 0, true, false},                                            // its address cell
        {0, addr, 0, false, false},
        {1, asm_, 0, true, false}, // label
        {2, asm_, 0, true, false}, // instruction
    };
    for (const Case& c : cases) {
        // Puts row 0 inside or outside the row window; the cases show the colour does not depend
        // on it.
        m_model.setRowWindow(c.inWindow ? 0 : 3, c.inWindow ? 0 : 2);
        zindel_61::TextStyle style, tabularStyle;
        ulmo::_color textColour = proposed, backColour = proposed;
        ulmo::_color tabularText = proposed, tabularBack = proposed;
        m_model.GetCellStyle(c.row, c.column, style, textColour, backColour, c.state);
        // The tabular base class's answer for the same cell is the reference: only the separator's
        // text colour may differ from it.
        m_model.ModelTabular::GetCellStyle(c.row, c.column, tabularStyle, tabularText, tabularBack, c.state);
        EXPECT_EQ(textColour == ModelAssembly::kCodeRangeColour, c.red) << c.row << "," << c.column;
        if (!c.red) {
            EXPECT_EQ(textColour, tabularText) << c.row << "," << c.column;
        }
        EXPECT_EQ(backColour, tabularBack);
        EXPECT_EQ(style, tabularStyle);
    }
}

namespace {

// Where a link was drawn: its clip rectangle and its text call.
struct DrawnLink {
    std::vector<double> clip;
    RecordingPainter::Call text;
};

// A link cut down to nothing draws no text; every other draws one.
DrawnLink drawnLink(const RecordingPainter& painter, bool withText = true)
{
    DrawnLink out;
    const auto clips = painter.calls("SetClip");
    const auto texts = painter.calls("DrawText");
    // EXPECT in a helper reports a failure but does not stop, so the empty lists are guarded
    // below.
    EXPECT_EQ(clips.size(), 1u);
    EXPECT_EQ(texts.size(), withText ? 1u : 0u);
    if (!clips.empty())
        out.clip = clips.front().numbers;
    if (!texts.empty())
        out.text = texts.front();
    return out;
}

} // namespace

TEST_F(AssemblyView, ALinkIsDrawnUnderlinedInTheLinkColourUnlessSelected)
{
    // Row 3 ("    jne .L1") links to 0xa8. The cell's content starts after the model's indent.
    ASSERT_TRUE(m_model.hasJumpLink(3));
    const ulmo::_color gridText{1, 2, 3, 255, 0};
    zindel_61::TextStyle gridFont;
    gridFont.m_family = zindel_61::TextStyle::FAMILY_FIXED;
    gridFont.m_flags = zindel_61::TextStyle::FLAG_BOLD;
    struct Case {
        int state;
        bool inWindow;
        bool linkColour;
    };
    const Case cases[] = {
        {0, true, true},
        {zindelgrid_61::IDrawingModel::STATE_SELECTED, true, false},
        {0, false, true},
        {zindelgrid_61::IDrawingModel::STATE_SELECTED | zindelgrid_61::IDrawingModel::STATE_FOCUSED, false, false}};
    for (const Case& c : cases) {
        // The second pair of arguments leaves row 3 outside the row window.
        m_model.setRowWindow(c.inWindow ? 0 : 5, c.inWindow ? 0 : 2);
        RecordingPainter painter;
        painter.m_textColour = gridText;
        painter.m_font = gridFont;
        bool drawDefault = true;
        // The cell spans x 12 to 300; drawDefault set to false means the model drew the cell
        // itself.
        m_model.DrawCell(painter, {12, 0, 300, 20}, 3, assembly(), c.state, drawDefault);
        EXPECT_FALSE(drawDefault);
        const DrawnLink link = drawnLink(painter);
        EXPECT_EQ(link.text.text, L"jne .L1");
        // Selected cells keep the painter's text colour, and the others get the link colour, in or
        // out of the row window.
        EXPECT_EQ(link.text.colour == ModelAssembly::kLinkColour, c.linkColour) << c.state;
        if (!c.linkColour) {
            EXPECT_EQ(link.text.colour, gridText);
        }
        // Underline is added to the grid's bold, and the family is kept.
        EXPECT_EQ(link.text.font.m_flags, zindel_61::TextStyle::FLAG_BOLD | zindel_61::TextStyle::FLAG_UNDERLINE);
        EXPECT_EQ(link.text.font.m_family, gridFont.m_family);
        // Colour and font are the grid's again afterwards.
        EXPECT_EQ(painter.m_textColour, gridText);
        EXPECT_EQ(painter.m_font, gridFont);
        // Every clip the model pushed has been popped.
        EXPECT_EQ(painter.m_clipDepth, 0);
    }
}

TEST_F(AssemblyView, CellsWithoutALinkAreLeftToTheGrid)
{
    struct Case {
        int row, column;
    };
    // The link row's address and metric cells, an instruction with no link, a separator and a
    // label row are each left to the grid, with no painter call.
    const Case cases[] = {{3, address()}, {3, m_metric}, {2, assembly()}, {0, assembly()}, {5, assembly()}};
    for (const Case& c : cases) {
        RecordingPainter painter;
        bool drawDefault = false;
        m_model.DrawCell(painter, {12, 0, 300, 20}, c.row, c.column, 0, drawDefault);
        EXPECT_TRUE(drawDefault) << c.row << "," << c.column;
        EXPECT_TRUE(painter.m_calls.empty()) << c.row << "," << c.column;
    }

    // Without a grid control a link cell is drawn like any other main-column cell.
    ModelAssembly detached;
    std::vector<Instruction> code{at(0xa0), at(0xa4)};
    code[0].jumpTarget = 0xa4;
    detached.setData(instructionRecords(code), nullptr);
    ColumnHierarchy none;
    detached.setColumnHierarchy(none);
    ASSERT_TRUE(detached.hasJumpLink(0));
    RecordingPainter painter;
    bool drawDefault = false;
    detached.DrawCell(painter, {12, 0, 300, 20}, 0, detached.getAssemblyColumn(), 0, drawDefault);
    EXPECT_TRUE(drawDefault);
    EXPECT_TRUE(painter.m_calls.empty());
}

TEST_F(AssemblyView, TheLinkNeverPassesTheCellSpace)
{
    // "jne .L1" is 7 characters of 7 pixels after 4 spaces: 40 to 89 from the cell's left edge.
    struct Case {
        double width;
        double right;
    };
    // The link spans 40 to 89. The clip's right edge is the cell's right less the cell space of 4,
    // but no more than 89: 93 gives 89, 92 gives 88 and 60 gives 56.
    const Case cases[] = {{300, 89}, {93, 89}, {92, 88}, {60, 56}};
    m_control->m_cellSpace = 4;
    for (const Case& c : cases) {
        RecordingPainter painter;
        bool drawDefault = true;
        m_model.DrawCell(painter, {12, 0, c.width, 20}, 3, assembly(), 0, drawDefault);
        // Text is drawn only if at least three 7-pixel characters fit: for width 60, 56 - 40 = 16
        // is less than 21, so nothing is drawn.
        const DrawnLink link = drawnLink(painter, c.right - 40 >= 3 * 7);
        EXPECT_EQ(link.clip, (std::vector<double>{40, 0, c.right, 20})) << c.width;
    }
}

TEST_F(AssemblyView, TheExtentIsTheSameWhereverTheColumnStands)
{
    RecordingPainter measure;
    const ulmo::rectangle<double> extent = m_model.getJumpLinkExtent(measure, 3);
    // The model's indent of 12, four spaces, then "jne .L1".
    EXPECT_EQ(extent.left, 40);
    EXPECT_EQ(extent.right, 89);
    EXPECT_EQ(extent.top, 0);
    EXPECT_EQ(extent.bottom, 0);
    // Measured in the main column's font, spaces counted.
    for (const RecordingPainter::Call& call : measure.calls("GetTextSize")) {
        EXPECT_EQ(call.font.m_family, zindel_61::TextStyle::FAMILY_FIXED);
        EXPECT_EQ(call.numbers, (std::vector<double>{-1, 1, 1}));
    }

    // The link is drawn at the cell's left edge plus the extent, wherever the cell lies, and the
    // extent asked before any paint is the same.
    for (double cellLeft : {0.0, 95.0, 480.0, 2000.0}) {
        RecordingPainter painter;
        bool drawDefault = true;
        m_model.DrawCell(painter, {cellLeft + 12, 0, cellLeft + 300, 20}, 3, assembly(), 0, drawDefault);
        const DrawnLink link = drawnLink(painter);
        ASSERT_EQ(link.clip.size(), 4u);
        // The clip is the cell's left edge plus the extent at every offset, and the extent asked
        // after painting is unchanged.
        EXPECT_EQ(link.clip[0] - cellLeft, extent.left) << cellLeft;
        EXPECT_EQ(link.clip[2] - cellLeft, extent.right) << cellLeft;
        EXPECT_EQ(m_model.getJumpLinkExtent(painter, 3).left, extent.left);
    }
}

TEST_F(AssemblyView, TheExtentOfAnEmptyInstructionCoversItsFourSpaces)
{
    RecordingPainter painter;
    const ulmo::rectangle<double> extent = m_model.getJumpLinkExtent(painter, 4);
    EXPECT_EQ(extent.left, 12);
    // The indent plus four 7-pixel spaces, 12 + 28 = 40, with no text after them.
    EXPECT_EQ(extent.right, 12 + 4 * 7);
}

TEST_F(AssemblyView, TheFooterIsTabulars)
{
    // Rows 2 and 4 hold 5 and 7, so the metric total is 12; the assembly footer fills
    // %SelectedInfoText with the count of two rows.
    m_control->m_selection.m_rows = {2, 4};
    m_model.updateSelectionTotals(&m_control->m_selection);
    EXPECT_EQ(text(-1, assembly()), L"2 selected");
    // The address column has no footer text.
    EXPECT_EQ(text(-1, address()), L"");
    EXPECT_EQ(text(-1, m_metric), L"12");
}
