// brisel-host --export end to end on the bundled sample: the program loads the view, saves it as
// CSV or HTML by the file's extension and exits. The files are read back (the HTML through the
// strict parser, against the CSV of the same view), and a file that cannot be written ends the
// run with its reason and an exit code of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/strict_html.h"
#include "hostapp/run_host.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> exportArguments(const fs::path& file, bool assembly)
{
    std::vector<std::string> arguments = {
        (fs::path(BRISEL_SAMPLE_RESULTS_DIR) / "hotspots-a").string(),
        "--function",
        "hotspots::multiplyRows(double const*, double const*, double*, int, int, int)",
        "--search-dir",
        BRISEL_SAMPLE_SOURCES_DIR,
        "--export",
        file.string()};
    if (assembly)
        arguments.push_back("--assembly");
    return arguments;
}

// The records of an exported CSV file and their fields: records end with CR LF, every field is
// quoted and a quote inside one is doubled.
std::vector<std::vector<std::string>> readCsv(const std::string& bytes)
{
    std::vector<std::vector<std::string>> records;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (std::size_t i = start; i < end; ++i) {
            const char c = bytes[i];
            if (c == '"' && quoted && i + 1 < end && bytes[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        fields.push_back(field);
        records.push_back(fields);
    }
    EXPECT_EQ(start, bytes.size()) << "the file does not end with a line end";
    return records;
}

// A CSV field as the HTML page shows the same text: every space a no-break space (tabs are four
// spaces in both already).
std::string asHtmlText(const std::string& field)
{
    std::string out;
    for (const char c : field)
        out += c == ' ' ? brisel_test::NB : std::string(1, c);
    return out;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Runs the program twice on the view, with --export to a CSV file and to an HTML file, and reads
// both back: the HTML page must hold the same table as the CSV file.
void exportAndReadBack(const std::string& name, bool assembly, const std::string& fileLine, const std::string& rowText)
{
    brisel_test::TempDir dir;
    const fs::path csv = dir.file(name + ".csv");
    const fs::path html = dir.file(name + ".HTML");
    for (const fs::path& file : {csv, html}) {
        const brisel_test::HostRun run =
            brisel_test::runHost(exportArguments(file, assembly), dir.path(), "timeout 100");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(contains(run.output, "brisel-host: exported to " + file.string())) << run.output;
    }
    ASSERT_TRUE(fs::exists(csv) && fs::exists(html));

    const std::vector<std::vector<std::string>> records = readCsv(brisel_test::readBytes(csv));
    // The file line, the function line, an empty line, the captions, then one record a row.
    ASSERT_GT(records.size(), 5u);
    EXPECT_EQ(records[0].size(), 1u);
    EXPECT_EQ(records[0][0].rfind(fileLine, 0), 0u) << records[0][0];
    EXPECT_EQ(records[1], std::vector<std::string>{"Function: hotspots::multiplyRows(double const*, double const*, "
                                                   "double*, int, int, int)"});
    EXPECT_EQ(records[2], std::vector<std::string>{""});
    const std::vector<std::string>& captions = records[3];
    EXPECT_GT(captions.size(), 2u);
    brisel_test::ReadBack table{2, {}, {}};
    for (const std::string& caption : captions)
        table.captions.push_back(asHtmlText(caption));
    bool found = rowText.empty();
    for (std::size_t r = 4; r < records.size(); ++r) {
        EXPECT_EQ(records[r].size(), captions.size()) << "record " << r;
        table.rows.emplace_back();
        for (const std::string& field : records[r]) {
            table.rows.back().push_back(asHtmlText(field));
            found = found || contains(field, rowText);
        }
    }
    EXPECT_TRUE(found) << "no row holds " << rowText;

    const std::vector<std::string> problems = brisel_test::strictHtmlProblems(html, table);
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

} // namespace

TEST(HostExport, TheProgramSavesTheSourceViewAsCsvAndHtml)
{
    exportAndReadBack("source", false, "Source file: ", "sum += a[i * n + k] * b[k * n + j];");
}

TEST(HostExport, TheProgramSavesTheAssemblyViewAsCsvAndHtml)
{
    exportAndReadBack("assembly", true, "Binary file: ", "");
}

TEST(HostExport, AFileThatCannotBeWrittenEndsTheRunWithItsReason)
{
    brisel_test::TempDir dir;
    fs::create_directory(dir.file("folder.csv"));
    brisel_test::writeBytes(dir.file("plain"), "not a folder");
    fs::create_symlink("/dev/full", dir.file("full.csv"));
    const fs::path longName = dir.file(std::string(300, 'n') + ".csv");
    const std::string saveText = "The file could not be saved: ";
    const struct {
        fs::path file;
        int exitCode;
        std::string text;
    } cases[] = {
        {dir.file("missing") / "view.csv", 5,
         "cannot export to " + (dir.file("missing") / "view.csv").string() + ": " + dir.file("missing").string() +
             ": No such file or directory"},
        {dir.file("plain") / "view.html", 5,
         "cannot export to " + (dir.file("plain") / "view.html").string() + ": " + dir.file("plain").string() +
             ": not a folder"},
        {dir.file("folder.csv"), 5,
         "cannot export to " + dir.file("folder.csv").string() + ": " + dir.file("folder.csv").string() + ": a folder"},
        // Nothing in the way that a look at the folder shows: the failing call's own reason.
        {dir.file("full.csv"), 5,
         "cannot export to " + dir.file("full.csv").string() + ": " + saveText + "No space left on device."},
        {longName, 5, "cannot export to " + longName.string() + ": " + longName.string() + ": File name too long"},
        // Nothing the host can name before it tries: the save's own text for a file it cannot open.
        {"/proc/view.csv", 5,
         "cannot export to /proc/view.csv: The file could not be saved. Check that the folder exists and that you may "
         "write to it."},
        // Refused before anything is opened.
        {dir.file("view.txt"), 2,
         "--export saves CSV or HTML by the file's extension: give a file name ending in .csv, .html or .htm, not "
         "\"" +
             dir.file("view.txt").string() + "\""},
    };
    for (const auto& c : cases) {
        const brisel_test::HostRun run =
            brisel_test::runHost(exportArguments(c.file, false), dir.path(), "timeout 100");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE(contains(run.output, c.text)) << c.text << "\n--- got:\n" << run.output;
        EXPECT_FALSE(contains(run.output, "exported to")) << run.output;
        if (c.file != "/proc/view.csv") {
            EXPECT_FALSE(contains(run.output, "Check that the folder exists")) << run.output;
        }
    }
    EXPECT_FALSE(fs::exists(dir.file("missing")));
    EXPECT_TRUE(fs::is_directory(dir.file("folder.csv")));
    EXPECT_TRUE(fs::is_empty(dir.file("folder.csv")));
    EXPECT_EQ(brisel_test::readBytes(dir.file("plain")), "not a folder");
    EXPECT_FALSE(fs::exists(dir.file("view.txt")));
}
