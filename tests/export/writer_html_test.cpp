/*
 * Checks the HTML writer by sending it events and comparing the text in its stream or the bytes
 * saved through savedBytes. The title comes from the module catalog, so the fixture points the
 * product folder at a temporary folder with its own catalog before each test and clears it
 * afterwards. The expected texts give the escaping rules: <, >, & and double quotes as entities,
 * spaces as &nbsp;, each tab as tabWidth &nbsp;, line breaks and control characters dropped, and
 * each non-empty text line followed by <br>.
 */
#include <gtest/gtest.h>

#include "export/writer_html.h"
#include "grid_events.h"
#include "stavro/stavro.h"

using namespace brisel_2_9;
using brisel_test::SmallGrid;

namespace {

// Everything after the title text up to the opening of the table; each expected head is the title
// plus this.
const std::wstring kHeadRest = L"</title>\n"
                               L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"></head>\n"
                               L"<body><table>\n";

using brisel_test::useCatalog;

// Each test names its own module catalog, so the document title does not depend on the build.
class WriterHtmlTest : public ::testing::Test {
protected:
    // A fresh m_dir per test means a fresh product folder, so its catalog is loaded for this test.
    void SetUp() override { useCatalog(m_dir, "exportedHTMLTitle=Exported Data\n"); }
    // Resets the product folder to empty once the test is done.
    void TearDown() override { stavro::setProductDirectory(L""); }

    static std::wstring render(int tabWidth, const SmallGrid& grid)
    {
        const sptr_t<Writer> writer = createWriterHTML(tabWidth);
        brisel_test::writeGrid(*writer, grid);
        return writer->stream().str();
    }

    // What one event writes on a new writer with the document head already out of the way.
    static std::wstring cellText(int tabWidth, const std::wstring& text)
    {
        // No beginDocument is sent, so the stream holds only the cell's own element.
        const sptr_t<Writer> writer = createWriterHTML(tabWidth);
        writer->cell(text);
        return writer->stream().str();
    }

    brisel_test::TempDir m_dir;
};

} // namespace

TEST_F(WriterHtmlTest, WholeDocuments)
{
    struct Case {
        const char* name;
        SmallGrid grid;
        std::wstring document;
    };
    // The empty third text line writes nothing, so only two lines get a <br>. In "no columns",
    // "\r\n" loses its line breaks but still gives a bare <br>, and the empty header and the two
    // empty rows each give <tr></tr>.
    const Case cases[] = {
        {"three columns",
         {L"File: main.c",
          L"Function: main",
          {L"Line", L"Source", L"CPU Time"},
          {{L"1", L"if (a < b && c > d)", L"0.5s"}, {L"2", L"\tputs(\"x\");", L""}}},
         L"<html><head><title>Exported Data" + kHeadRest +
             L"File:&nbsp;main.c<br>\n"
             L"Function:&nbsp;main<br>\n"
             L"<tr><th>Line</th><th>Source</th><th>CPU&nbsp;Time</th></tr>\n"
             L"<tr><td>1</td><td>if&nbsp;(a&nbsp;&lt;&nbsp;b&nbsp;&amp;&amp;&nbsp;c&nbsp;&gt;&nbsp;d)</td><td>0.5s</"
             L"td></tr>\n"
             L"<tr><td>2</td><td>&nbsp;&nbsp;&nbsp;&nbsp;puts(&quot;x&quot;);</td><td></td></tr>\n"
             L"</table></body></html>\n"},
        {"empty header lines, no rows",
         {L"", L"", {L"X", L"", L"Z"}, {}},
         L"<html><head><title>Exported Data" + kHeadRest +
             L"<tr><th>X</th><th></th><th>Z</th></tr>\n"
             L"</table></body></html>\n"},
        {"no columns",
         {L"A", L"\r\n", {}, {{}, {}}},
         L"<html><head><title>Exported Data" + kHeadRest +
             L"A<br>\n<br>\n<tr></tr>\n<tr></tr>\n<tr></tr>\n</table></body></html>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render(4, c.grid), c.document) << c.name;
}

TEST_F(WriterHtmlTest, EscapesCellText)
{
    struct Case {
        int tabWidth;
        std::wstring text;
        std::wstring written;
    };
    // A tabWidth of 0 or below drops the tab altogether, and tabWidth 2 gives two &nbsp;. A single
    // quote passes through as it is. The NUL case needs the explicit length 5, because the literal
    // would otherwise end at the \0.
    const Case cases[] = {
        {4, L"", L"<td></td>"},
        {4, L"a\tb", L"<td>a&nbsp;&nbsp;&nbsp;&nbsp;b</td>"},
        {2, L"\ta", L"<td>&nbsp;&nbsp;a</td>"},
        {0, L"a\tb", L"<td>ab</td>"},
        {-3, L"a\tb", L"<td>ab</td>"},
        {4, L"  ", L"<td>&nbsp;&nbsp;</td>"},
        {4, L"< &\"", L"<td>&lt;&nbsp;&amp;&quot;</td>"},
        {4, L"a\r\nb", L"<td>ab</td>"},
        {4, std::wstring(L"a\0b\x1f\x7f", 5), L"<td>ab</td>"},
        // C1 controls and the Unicode line breaks go whatever the process locale says about them.
        {4, L"a\u0085\u009f\u2028\u2029b", L"<td>ab</td>"},
        {4, L"it's \u00e9t\u00e9 \U0001F600", L"<td>it's&nbsp;\u00e9t\u00e9&nbsp;\U0001F600</td>"},
        {4, L"<script>alert('x')</script>", L"<td>&lt;script&gt;alert('x')&lt;/script&gt;</td>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellText(c.tabWidth, c.text), c.written) << c.tabWidth << " " << testing::PrintToString(c.text);
}

TEST_F(WriterHtmlTest, SingleEvents)
{
    struct Case {
        const char* name;
        void (*send)(Writer&);
        std::wstring written;
    };
    // Each case runs on a fresh writer. The body markers and an empty text line write nothing, but
    // a text line of only line breaks still writes <br>. endDocument writes the closing tags even
    // when no document was begun.
    const Case cases[] = {
        {"nothing", [](Writer&) {}, L""},
        {"body markers",
         [](Writer& w) {
             w.beginBody();
             w.endBody();
         },
         L""},
        {"empty text line", [](Writer& w) { w.textLine(L""); }, L""},
        {"text line of line breaks", [](Writer& w) { w.textLine(L"\r\n"); }, L"<br>\n"},
        {"text line", [](Writer& w) { w.textLine(L"f(x)"); }, L"f(x)<br>\n"},
        {"empty caption", [](Writer& w) { w.headerCell(L""); }, L"<th></th>"},
        {"header row",
         [](Writer& w) {
             w.beginHeader();
             w.headerCell(L"a b");
             w.endHeader();
         },
         L"<tr><th>a&nbsp;b</th></tr>\n"},
        {"row",
         [](Writer& w) {
             w.beginRow();
             w.cell(L"1");
             w.endRow();
         },
         L"<tr><td>1</td></tr>\n"},
        {"end", [](Writer& w) { w.endDocument(); }, L"</table></body></html>\n"},
    };
    for (const Case& c : cases) {
        const sptr_t<Writer> writer = createWriterHTML(4);
        c.send(*writer);
        EXPECT_EQ(writer->stream().str(), c.written) << c.name;
    }
}

// The catalog text and the title are text like any other: they cannot add markup to the head.
TEST_F(WriterHtmlTest, DocumentHead)
{
    struct Case {
        const char* catalog;
        std::wstring title;
        std::wstring head;
    };
    // The title argument is appended to the catalog text and both are escaped. When the key is
    // missing from the catalog, or there is no catalog at all, the title falls back to the key
    // name exportedHTMLTitle.
    const Case cases[] = {
        {"exportedHTMLTitle=Exported Data\n", L"", L"<html><head><title>Exported Data" + kHeadRest},
        {"exportedHTMLTitle=Exported Data\n", L" of main", L"<html><head><title>Exported Data of main" + kHeadRest},
        {"exportedHTMLTitle=Data <&> \"x\"\n", L"</title><script>",
         L"<html><head><title>Data &lt;&amp;&gt; &quot;x&quot;&lt;/title&gt;&lt;script&gt;" + kHeadRest},
        {"otherKey=Other\n", L"", L"<html><head><title>exportedHTMLTitle" + kHeadRest},
        {nullptr, L"", L"<html><head><title>exportedHTMLTitle" + kHeadRest},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case needs its own product folder, because a catalog is loaded once per folder.
        const brisel_test::TempDir product;
        useCatalog(product, c.catalog);
        const sptr_t<Writer> writer = createWriterHTML(4);
        writer->beginDocument(c.title);
        // The cases have no names, so the running index tells them apart.
        EXPECT_EQ(writer->stream().str(), c.head) << "case " << index++;
    }
}

TEST_F(WriterHtmlTest, BytesOnDisk)
{
    struct Case {
        const char* name;
        void (*send)(Writer&);
        std::string bytes;
    };
    // Saving turns every "\n" into "\r\n" and stores é as C3 A9. A lone cell ends no line, so its
    // bytes have no line end.
    const Case cases[] = {
        {"row",
         [](Writer& w) {
             w.beginRow();
             w.cell(L"a b");
             w.cell(L"x<y");
             w.endRow();
         },
         "<tr><td>a&nbsp;b</td><td>x&lt;y</td></tr>\r\n"},
        {"text line", [](Writer& w) { w.textLine(L"f(x)"); }, "f(x)<br>\r\n"},
        {"letter outside ASCII", [](Writer& w) { w.cell(L"\u00e9"); }, "<td>\xc3\xa9</td>"},
        {"whole document",
         [](Writer& w) {
             // The title comes from the fixture's catalog, "Exported Data".
             brisel_test::writeGrid(w, {L"A", L"B", {L"X", L"Y", L"Z"}, {{L"1", L"2", L"3"}}});
         },
         "<html><head><title>Exported Data</title>\r\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"></head>\r\n"
         "<body><table>\r\n"
         "A<br>\r\nB<br>\r\n"
         "<tr><th>X</th><th>Y</th><th>Z</th></tr>\r\n"
         "<tr><td>1</td><td>2</td><td>3</td></tr>\r\n"
         "</table></body></html>\r\n"},
    };
    for (const Case& c : cases) {
        const sptr_t<Writer> writer = createWriterHTML(4);
        c.send(*writer);
        EXPECT_EQ(brisel_test::savedBytes(*writer), c.bytes) << c.name;
    }
}

TEST_F(WriterHtmlTest, CountsAndAppendsASecondDocument)
{
    const sptr_t<Writer> writer = createWriterHTML(4);
    EXPECT_EQ(writer->ref_count(), 1u);
    EXPECT_EQ(writer->stream().str(), L"");
    // Both documents are the same grid, so the stream must be the first document's text twice,
    // head included.
    const SmallGrid grid{L"", L"", {L"X"}, {}};
    brisel_test::writeGrid(*writer, grid);
    const std::wstring one = writer->stream().str();
    brisel_test::writeGrid(*writer, grid);
    EXPECT_EQ(writer->stream().str(), one + one);
}
