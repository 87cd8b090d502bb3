/*
 * Checks the CSV writer by sending it the grid export's events and comparing the text it builds,
 * and, through savedBytes, the bytes the saving stores. Most cases are table entries rendered on a
 * fresh writer; the last test reuses one writer for two documents. The expected texts give the
 * writer's rules: every field quoted with inner quotes doubled, fields joined by the chosen
 * separator, tabs widened, line breaks and some control characters dropped, and each text line and
 * row ending its own line.
 */
#include <gtest/gtest.h>

#include "export/writer_csv.h"
#include "grid_events.h"

using namespace brisel_2_9;
using brisel_test::SmallGrid;

namespace {

// The grid most cases start from: two header lines, three columns, two rows.
SmallGrid sampleGrid()
{
    return {L"File: main.c",
            L"Function: main",
            {L"Line", L"Source", L"CPU Time"},
            {{L"1", L"int main()", L"0.5s"}, {L"2", L"{", L""}}};
}

// Returns the writer's stream text before saving, so lines end in "\n" here; BytesOnDisk shows the
// saved "\r\n".
std::wstring render(wchar_t separator, int tabWidth, const SmallGrid& grid)
{
    const sptr_t<Writer> writer = createWriterCSV(separator, tabWidth);
    brisel_test::writeGrid(*writer, grid);
    return writer->stream().str();
}

} // namespace

TEST(WriterCsvTest, WholeDocuments)
{
    struct Case {
        const char* name;
        wchar_t separator;
        int tabWidth;
        SmallGrid grid;
        std::wstring document;
    };
    // In the escaping case, the tabs come out as four spaces even though tabWidth is 8. In "no
    // columns", the empty header row and each empty row still end a line, which gives three bare
    // "\n". In "no rows", the caption line is still written.
    const Case cases[] = {
        {"three columns", L',', 4, sampleGrid(),
         L"\"File: main.c\"\n\"Function: main\"\n\"\"\n"
         L"\"Line\",\"Source\",\"CPU Time\"\n"
         L"\"1\",\"int main()\",\"0.5s\"\n"
         L"\"2\",\"{\",\"\"\n"},
        {"semicolon joins the fields", L';', 4, sampleGrid(),
         L"\"File: main.c\"\n\"Function: main\"\n\"\"\n"
         L"\"Line\";\"Source\";\"CPU Time\"\n"
         L"\"1\";\"int main()\";\"0.5s\"\n"
         L"\"2\";\"{\";\"\"\n"},
        {"escaping in every kind of text",
         L',',
         8,
         {L"a,b", L"say \"hi\"", {L"q\"", L"t\tt", L"c\r\nr"}, {{L"a\tb", L"\"\"", L"x\u0085\u2028\x7fy\u00e9"}}},
         L"\"a,b\"\n\"say \"\"hi\"\"\"\n\"\"\n"
         L"\"q\"\"\",\"t    t\",\"cr\"\n"
         L"\"a    b\",\"\"\"\"\"\",\"xy\u00e9\"\n"},
        {"no columns", L',', 4, {L"A", L"B", {}, {{}, {}}}, L"\"A\"\n\"B\"\n\"\"\n\n\n\n"},
        {"no rows", L',', 4, {L"", L"", {L"X", L"Y", L"Z"}, {}}, L"\"\"\n\"\"\n\"\"\n\"X\",\"Y\",\"Z\"\n"},
        {"a long line before a short one",
         L',',
         4,
         {L"A", L"B", {L"1", L"2", L"3"}, {{L"a", L"b", L"c"}, {L"d", L"e", L"f"}}},
         L"\"A\"\n\"B\"\n\"\"\n\"1\",\"2\",\"3\"\n\"a\",\"b\",\"c\"\n\"d\",\"e\",\"f\"\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render(c.separator, c.tabWidth, c.grid), c.document) << c.name;
}

TEST(WriterCsvTest, BytesOnDisk)
{
    struct Case {
        const char* name;
        SmallGrid grid;
        std::string bytes;
    };
    // Saving turns each "\n" into "\r\n" and stores é as the UTF-8 bytes C3 A9.
    const Case cases[] = {
        {"two columns",
         {L"A", L"B", {L"X", L"Y"}, {{L"1", L"2"}}},
         "\"A\"\r\n\"B\"\r\n\"\"\r\n\"X\",\"Y\"\r\n\"1\",\"2\"\r\n"},
        {"three columns, letter outside ASCII",
         {L"L1", L"L2", {L"a", L"b", L"c"}, {{L"\u00e9", L"", L"x"}}},
         "\"L1\"\r\n\"L2\"\r\n\"\"\r\n\"a\",\"b\",\"c\"\r\n\"\xc3\xa9\",\"\",\"x\"\r\n"},
        {"no columns", {L"A", L"B", {}, {{}}}, "\"A\"\r\n\"B\"\r\n\"\"\r\n\r\n\r\n"},
    };
    for (const Case& c : cases) {
        const sptr_t<Writer> writer = createWriterCSV(L',', 4);
        brisel_test::writeGrid(*writer, c.grid);
        EXPECT_EQ(brisel_test::savedBytes(*writer), c.bytes) << c.name;
    }
}

// Events one by one on a new writer, as a caller other than the grid export may send them.
TEST(WriterCsvTest, SingleEvents)
{
    const sptr_t<Writer> writer = createWriterCSV(L',', 4);
    EXPECT_EQ(writer->stream().str(), L"");
    // For CSV, the document and body markers write nothing, and the title is ignored.
    writer->beginDocument(L"any <title>");
    writer->beginBody();
    writer->endBody();
    writer->endDocument();
    EXPECT_EQ(writer->stream().str(), L"");
    writer->cell(L"first"); // before any row: still no separator in front
    writer->cell(L"second");
    // textLine writes its quoted text and line end straight after "second", while the row counts
    // as open. That is why the header cell that follows is preceded by a separator.
    writer->textLine(L"t"); // leaves the row going
    writer->headerCell(L"third");
    writer->endRow();
    EXPECT_EQ(writer->stream().str(), L"\"first\",\"second\"\"t\"\n,\"third\"\n");
}

TEST(WriterCsvTest, CountsAndAppendsASecondDocument)
{
    sptr_t<Writer> writer = createWriterCSV(L',', 4);
    // A fresh writer holds one reference. Copying the pointer raises the count to 2, and leaving
    // the scope brings it back to 1.
    EXPECT_EQ(writer->ref_count(), 1u);
    {
        const sptr_t<Writer> copy = writer; // the export's own reference
        EXPECT_EQ(writer->ref_count(), 2u);
    }
    EXPECT_EQ(writer->ref_count(), 1u);
    // query gives null for this writer.
    EXPECT_EQ(writer->query(), nullptr);

    const SmallGrid grid{L"A", L"B", {L"X"}, {{L"1"}}};
    const std::wstring one = L"\"A\"\n\"B\"\n\"\"\n\"X\"\n\"1\"\n";
    brisel_test::writeGrid(*writer, grid);
    // The second document is appended to the stream: beginDocument does not clear what the first
    // one wrote.
    brisel_test::writeGrid(*writer, grid);
    EXPECT_EQ(writer->stream().str(), one + one);
}
