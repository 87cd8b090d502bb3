#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "export/export_grid.h"
#include "export/writer_csv.h"
#include "export/writer_html.h"
#include "grid_events.h"
#include "strict_html.h"
#include "support/table_grid_model.h"
#include "zindel/c_header_vis_model.h"

using namespace brisel_2_9;
using brisel_test::TableGridModel;
using zindelgrid_61::CHeaderVisItem;
using zindelgrid_61::CHeaderVisModel;
using zindelgrid_61::IHeaderVisItem;

namespace {

constexpr int COL = IHeaderVisItem::KIND_COLUMN;
constexpr int GROUP = IHeaderVisItem::KIND_GROUP;
constexpr int FOLDED = IHeaderVisItem::KIND_FOLDED;

// A header item as the tests write trees down: column, kind, children.
struct Node {
    int column;
    int kind;
    std::vector<Node> children = {};
};

template <class Parent> void addNodes(Parent& parent, const std::vector<Node>& nodes)
{
    for (const Node& node : nodes)
        addNodes(parent.AddChild(CHeaderVisItem(node.column, node.kind)), node.children);
}

// Every event as one text, and the cells of each data row.
class RecordingWriter : public Writer {
public:
    RecordingWriter() : Writer(4) {}

    void beginDocument(const std::wstring& title) override { m_events.push_back(L"beginDocument:" + title); }
    void endDocument() override { m_events.push_back(L"endDocument"); }
    void beginHeader() override { m_events.push_back(L"beginHeader"); }
    void headerCell(const std::wstring& text) override { m_events.push_back(L"headerCell:" + text); }
    void endHeader() override { m_events.push_back(L"endHeader"); }
    void beginBody() override { m_events.push_back(L"beginBody"); }
    void endBody() override { m_events.push_back(L"endBody"); }
    void beginRow() override
    {
        m_events.push_back(L"beginRow");
        m_rows.emplace_back();
    }
    void endRow() override { m_events.push_back(L"endRow"); }
    void cell(const std::wstring& text) override
    {
        m_events.push_back(L"cell:" + text);
        if (!m_rows.empty())
            m_rows.back().push_back(text);
    }
    void textLine(const std::wstring& text) override { m_events.push_back(L"textLine:" + text); }
    std::wostringstream& stream() override { return m_out; }

    std::vector<std::wstring> m_events;
    std::vector<std::vector<std::wstring>> m_rows;

protected:
    ~RecordingWriter() override = default;

private:
    std::wostringstream m_out;
};

// Yields its rows in the order given, which need not be ascending.
class ScriptedSelection : public zindelgrid_61::ISelection {
public:
    explicit ScriptedSelection(std::vector<int> rows) : m_rows(std::move(rows)) {}

    int GetSelectedCount() const override { return int(m_rows.size()); }
    bool IsRowSelected(int row) const override { return std::find(m_rows.begin(), m_rows.end(), row) != m_rows.end(); }
    bool GetNextSelectedRow(int& row) const override
    {
        if (row == -1)
            m_next = 0;
        if (m_next >= m_rows.size())
            return false;
        row = m_rows[m_next++];
        return true;
    }
    void SelectRow(int, bool) override {}
    void SelectRange(int, int) override {}
    void ClearSelection() override {}

private:
    std::vector<int> m_rows;
    mutable std::size_t m_next = 0;
};

// A model whose first column names the row: "0", "1", ...
void fillNumbered(TableGridModel& model, int rows)
{
    model.m_captions = {L"Row", L"Other"};
    for (int row = 0; row < rows; ++row)
        model.m_cells.push_back({std::to_wstring(row), L"x"});
}

// A source view as the tests see it: columns 2 (a group of 3 and 4, shown in the order 4, 3), 5
// (hidden: not in the tree) and 6 (folded, with its children 7 and 8 folded into it). The visible
// columns in header order are 0, 4, 3, 1, 6.
void fillSource(TableGridModel& model)
{
    model.m_captions = {L"Line",           L"Source",           L"CPU Time",
                        L"Effective Time", L"Spin Time",        L"Instructions Retired",
                        L"Clockticks",     L"Clockticks: Self", L"Clockticks: Total"};
    model.m_cells = {
        {L"1", L"#include <stdio.h>", L"", L"", L"", L"", L"", L"", L""},
        {L"2", L"int main(void)", L"0.500s", L"0.400s", L"0.100s", L"2,000", L"1,500", L"1,000", L"500"},
        {L"3", L"{", L"", L"", L"", L"", L"", L"", L""},
        {L"4", L"\tprintf(\"h\u00e9llo, %s & co\\n\", name);", L"1.250s", L"1.000s", L"0.250s", L"9,000", L"3,000",
         L"2,000", L"1,000"},
        {L"5", L"}", L"0.010s", L"0.010s", L"0s", L"10", L"20", L"20", L"0"},
    };
    model.m_footer = L"Total";
}

void fillSourceHeader(CHeaderVisModel& root)
{
    addNodes(root,
             {{0, COL}, {2, GROUP, {{4, COL}, {3, COL}}}, {1, COL}, {-1, COL, {{6, FOLDED, {{7, COL}, {8, COL}}}}}});
}

// What a saved export must be whatever it holds: UTF-8 without a byte-order mark, every line ended
// by CR LF and no CR elsewhere.
std::string fileFormProblems(const std::string& bytes)
{
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        return "starts with a byte-order mark";
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
        return "does not end with CR LF";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return "a line feed without CR at " + std::to_string(i);
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            return "a CR without line feed at " + std::to_string(i);
    }
    return "";
}

} // namespace

TEST(ExportGridTest, CollectsVisibleColumnsInTreeOrder)
{
    struct Case {
        const char* name;
        std::vector<Node> tree;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {"root alone", {}, {}},
        {"leaves in tree order, not model order", {{2, COL}, {0, COL}, {1, COL}}, {2, 0, 1}},
        {"a folded column counts once, its children not at all", {{7, FOLDED, {{8, COL}, {9, COL}}}, {1, COL}}, {7, 1}},
        {"kind 0 with column -1 is walked as a group", {{-1, COL, {{3, COL}, {4, COL}}}}, {3, 4}},
        {"kind 1 is a group whatever its column", {{5, GROUP, {{6, COL}}}, {2, GROUP}}, {6}},
        {"a folded item without a column is walked", {{-1, FOLDED, {{4, COL}}}}, {4}},
        {"an unknown kind is a group", {{5, 3, {{1, COL}}}}, {1}},
        {"two groups of two columns",
         {{-1, GROUP, {{-1, GROUP, {{0, COL}, {1, COL}}}, {-1, GROUP, {{2, COL}, {3, COL}}}}}},
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        CHeaderVisModel root;
        addNodes(root, c.tree);
        std::vector<int> columns{99}; // appended to, never cleared
        collectVisibleColumns(&root, columns);
        std::vector<int> expected{99};
        expected.insert(expected.end(), c.columns.begin(), c.columns.end());
        EXPECT_EQ(columns, expected) << c.name;
    }
    std::vector<int> columns;
    collectVisibleColumns(nullptr, columns);
    EXPECT_TRUE(columns.empty());
}

// Every writer gets every event in this order, whatever it writes for it; the writer's reference
// that came with the call is given back.
TEST(ExportGridTest, SendsEveryEventInOrder)
{
    TableGridModel model;
    model.m_captions = {L"A", L"B", L"C"};
    model.m_cells = {{L"a0", L"b0", L"c0"}, {L"a1", L"b1", L"c1"}};
    CHeaderVisModel root;
    addNodes(root, {{2, COL}, {0, COL}});

    const sptr_t<RecordingWriter> writer(new RecordingWriter);
    exportGrid(writer, &model, &root, nullptr, -1, 0, L"first line", L"second line");
    EXPECT_EQ(writer->ref_count(), 1u);
    const std::vector<std::wstring> expected = {L"beginDocument:",
                                                L"textLine:first line",
                                                L"textLine:second line",
                                                L"textLine:",
                                                L"beginHeader",
                                                L"headerCell:C",
                                                L"headerCell:A",
                                                L"endHeader",
                                                L"beginBody",
                                                L"beginRow",
                                                L"cell:c0",
                                                L"cell:a0",
                                                L"endRow",
                                                L"beginRow",
                                                L"cell:c1",
                                                L"cell:a1",
                                                L"endRow",
                                                L"endBody",
                                                L"endDocument"};
    EXPECT_EQ(writer->m_events, expected);

    // No column leaf: an empty header row and rows without cells.
    CHeaderVisModel groupsOnly;
    addNodes(groupsOnly, {{-1, GROUP, {{-1, GROUP}}}});
    const sptr_t<RecordingWriter> bare(new RecordingWriter);
    exportGrid(bare, &model, &groupsOnly, nullptr, -1, 0, L"", L"");
    const std::vector<std::wstring> bareExpected = {
        L"beginDocument:", L"textLine:", L"textLine:", L"textLine:", L"beginHeader", L"endHeader",  L"beginBody",
        L"beginRow",       L"endRow",    L"beginRow",  L"endRow",    L"endBody",     L"endDocument"};
    EXPECT_EQ(bare->m_events, bareExpected);
    EXPECT_EQ(model.m_strayReads, 0);
}

// The rows of a range or a selection. Whatever is asked, the model is never read outside its rows:
// not the footer row -1, not past the end.
TEST(ExportGridTest, RowsFromTheRangeOrTheSelection)
{
    struct Case {
        const char* name;
        int modelRows;
        std::vector<int> selection; // used when useSelection
        bool useSelection;
        int first;
        int count;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"first -1 and count 0: every row", 6, {}, false, -1, 0, {0, 1, 2, 3, 4, 5}},
        {"first -1 and any count: every row", 6, {}, false, -1, 2, {0, 1, 2, 3, 4, 5}},
        {"count 0 and any first: every row", 6, {}, false, 4, 0, {0, 1, 2, 3, 4, 5}},
        {"first 3, count 2", 6, {}, false, 3, 2, {3, 4}},
        {"the whole model as a window", 6, {}, false, 0, 6, {0, 1, 2, 3, 4, 5}},
        {"count below 0: no row", 6, {}, false, 5, -1, {}},
        {"a model without rows", 0, {}, false, -1, 0, {}},
        {"a window past the end is cut to the model", 6, {}, false, 4, 10, {4, 5}},
        {"a window wholly past the end", 6, {}, false, 6, 3, {}},
        {"a window before the first row is cut to the model", 6, {}, false, -3, 5, {0, 1}},
        {"a window ending on the footer row", 6, {}, false, -2, 2, {}},
        {"first + count beyond the int range", 6, {}, false, 2, INT_MAX, {2, 3, 4, 5}},
        {"first at the int maximum", 6, {}, false, INT_MAX, INT_MAX, {}},
        {"a model shorter than its row window", 3, {}, false, 1, 10, {1, 2}},
        {"the selection, not the range", 6, {1, 4}, true, 0, 6, {1, 4}},
        {"in the order the selection yields", 6, {4, 1, 3}, true, -1, 0, {4, 1, 3}},
        {"selected rows the model lacks are skipped", 6, {7, 2, 6, 5, 100}, true, -1, 0, {2, 5}},
        {"an empty selection: no row", 6, {}, true, -1, 0, {}},
    };
    for (const Case& c : cases) {
        TableGridModel model;
        fillNumbered(model, c.modelRows);
        CHeaderVisModel root;
        addNodes(root, {{0, COL}});
        const ScriptedSelection selection(c.selection);
        const sptr_t<RecordingWriter> writer(new RecordingWriter);
        exportGrid(writer, &model, &root, c.useSelection ? &selection : nullptr, c.first, c.count, L"", L"");
        std::vector<int> rows;
        for (const auto& cells : writer->m_rows)
            rows.push_back(cells.empty() ? -99 : std::stoi(cells.front()));
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(model.m_strayReads, 0) << c.name;
    }
}

TEST(ExportGridTest, WithoutWriterOrModelDoesNothing)
{
    TableGridModel model;
    fillNumbered(model, 2);
    CHeaderVisModel root;
    addNodes(root, {{0, COL}});
    exportGrid(nullptr, &model, &root, nullptr, -1, 0, L"a", L"b");
    const sptr_t<RecordingWriter> writer(new RecordingWriter);
    exportGrid(writer, nullptr, &root, nullptr, -1, 0, L"a", L"b");
    EXPECT_TRUE(writer->m_events.empty());
    EXPECT_EQ(writer->ref_count(), 1u);
}

namespace {

class ExportGridFileTest : public ::testing::Test {
protected:
    void SetUp() override { brisel_test::useCatalog(m_product, "exportedHTMLTitle=Exported Data\n"); }
    void TearDown() override { stavro::setProductDirectory(L""); }

    brisel_test::TempDir m_product;
};

} // namespace

// The documents the export commands save, byte for byte: the whole row set with the two header
// lines, and a selection with the empty header lines of a pane without configuration.
TEST_F(ExportGridFileTest, MatchesTheGoldenFiles)
{
    struct Case {
        const char* golden;
        bool html;
        bool useSelection;
        int first; // with count: every row, or ignored next to a selection
        int count;
        const wchar_t* line1;
        const wchar_t* line2;
    };
    const Case cases[] = {
        {"grid_all.csv", false, false, -1, 0, L"Source file: /home/u/h\u00e9llo.c", L"Function: main"},
        {"grid_all.html", true, false, -1, 0, L"Source file: /home/u/h\u00e9llo.c", L"Function: main"},
        {"grid_selection.csv", false, true, 0, 2, L"", L""},
        {"grid_selection.html", true, true, 0, 2, L"", L""},
    };
    TableGridModel model;
    fillSource(model);
    CHeaderVisModel root;
    fillSourceHeader(root);
    const ScriptedSelection selection({3, 1, 7});
    for (const Case& c : cases) {
        const sptr_t<Writer> writer = c.html ? createWriterHTML(4) : createWriterCSV(L',', 4);
        exportGrid(writer, &model, &root, c.useSelection ? &selection : nullptr, c.first, c.count, c.line1, c.line2);
        const std::string saved = brisel_test::savedBytes(*writer);
        const std::string golden = brisel_test::readBytes(std::filesystem::path(BRISEL_EXPORT_GOLDEN_DIR) / c.golden);
        ASSERT_FALSE(golden.empty()) << c.golden;
        EXPECT_EQ(saved, golden) << c.golden;
        EXPECT_EQ(fileFormProblems(saved), "") << c.golden;
    }
    EXPECT_EQ(model.m_strayReads, 0);
}

using brisel_test::NB;
using brisel_test::ReadBack;
using brisel_test::strictHtmlProblems;

// Texts that are markup, entities, comments or CDATA in every cell, caption and header line: the
// saved page parses without a complaint into exactly one table whose cells read the texts back.
TEST_F(ExportGridFileTest, HtmlPassesAStrictParser)
{
    TableGridModel model;
    model.m_captions = {L"<th>", L"A & B", L"\"quoted\""};
    model.m_cells = {
        {L"<script>alert('x')</script>", L"a && b; c &amp; d", L"1 < 2 > 0"},
        {L"</td></tr></table><p>", L"&#60;&lt;&", L"tab\there"},
        {L"<!-- c -->", L"]]><![CDATA[x]]>", L"\u00e9\u4e2d\U0001F600 \x01\x7f\u0085"},
    };
    CHeaderVisModel root;
    addNodes(root, {{0, COL}, {1, COL}, {2, COL}});
    const sptr_t<Writer> writer = createWriterHTML(4);
    exportGrid(writer, &model, &root, nullptr, -1, 0, L"<b>Source</b> file: a&b.c", L"Function: operator<<(\"x\")");

    const brisel_test::TempDir dir;
    brisel_test::writeBytes(dir.file("export.html"), brisel_test::savedBytes(*writer));
    const ReadBack expected{
        2,
        {"<th>", "A" + NB + "&" + NB + "B", "\"quoted\""},
        {{"<script>alert('x')</script>", "a" + NB + "&&" + NB + "b;" + NB + "c" + NB + "&amp;" + NB + "d",
          "1" + NB + "<" + NB + "2" + NB + ">" + NB + "0"},
         {"</td></tr></table><p>", "&#60;&lt;&", "tab" + NB + NB + NB + NB + "here"},
         {"<!--" + NB + "c" + NB + "-->", "]]><![CDATA[x]]>", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80" + NB}},
    };
    const std::vector<std::string> problems = strictHtmlProblems(dir.file("export.html"), expected);
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

// The check itself: a document with one cell whose text was not escaped fails it.
TEST_F(ExportGridFileTest, StrictCheckCatchesUnescapedText)
{
    struct Case {
        const char* cellMarkup;
        const char* text;
    };
    const Case cases[] = {
        {"a & b", "a & b"},
        {"a &amp b", "a & b"},
        {"a < b", "a < b"},
        {"x<y", "x<y"},
        {"a<br>b", "a<br>b"},
        {"<b>bold</b>", "<b>bold</b>"},
        {"a</td><td>b", "a</td><td>b"},
        {"</td></tr></table><script>alert(1)</script><table><tr><td>", "</td></tr></table><script>"},
        {"&nbsp;", "&nbsp;"},
    };
    for (const Case& c : cases) {
        const brisel_test::TempDir dir;
        brisel_test::writeBytes(dir.file("bad.html"),
                                std::string("<html><head><title>T</title>\r\n"
                                            "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                            "charset=UTF-8\"></head>\r\n<body><table>\r\n"
                                            "<tr><th>X</th></tr>\r\n<tr><td>") +
                                    c.cellMarkup + "</td></tr>\r\n</table></body></html>\r\n");
        EXPECT_FALSE(strictHtmlProblems(dir.file("bad.html"), {0, {"X"}, {{c.text}}}).empty()) << c.cellMarkup;
    }
    // and the same frame with the text escaped passes
    const brisel_test::TempDir dir;
    brisel_test::writeBytes(dir.file("good.html"), "<html><head><title>T</title>\r\n"
                                                   "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                                   "charset=UTF-8\"></head>\r\n<body><table>\r\n"
                                                   "<tr><th>X</th></tr>\r\n<tr><td>a&nbsp;&amp;&nbsp;&lt;b&gt;</td>"
                                                   "</tr>\r\n</table></body></html>\r\n");
    const std::vector<std::string> problems =
        strictHtmlProblems(dir.file("good.html"), {0, {"X"}, {{"a" + NB + "&" + NB + "<b>"}}});
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}
