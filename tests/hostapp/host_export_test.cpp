// brisel-host --export end to end on the bundled sample: the program loads the view, saves it as
// CSV or HTML by the file's extension and exits. The files are read back (the HTML through the
// strict parser, against the CSV of the same view), and a file that cannot be written ends the
// run with its reason and an exit code of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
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

// A file that --export cannot write: one run of the program each, in a folder of its own that
// holds what stands in the way of some (a folder named like a CSV file, a plain file used as a
// folder, a link to a full device).
struct UnwritableCase {
    const char* name;
    std::string file; // in the test's folder, unless absolute
    int exitCode;
    std::string (*text)(const fs::path& folder, const fs::path& file);
};

void PrintTo(const UnwritableCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string cannotExport(const fs::path& file, const std::string& reason)
{
    return "cannot export to " + file.string() + ": " + reason;
}

class HostExportToAFileThatCannotBeWritten : public ::testing::TestWithParam<UnwritableCase> {
protected:
    void SetUp() override
    {
        fs::create_directory(m_dir.file("folder.csv"));
        brisel_test::writeBytes(m_dir.file("plain"), "not a folder");
        fs::create_symlink("/dev/full", m_dir.file("full.csv"));
    }

    brisel_test::TempDir m_dir;
};

} // namespace

TEST(HostExport, TheProgramSavesTheSourceViewAsCsvAndHtml)
{
    exportAndReadBack("source", false, "Source file: ", "sum += a[i * n + k] * b[k * n + j];");
}

TEST(HostExport, TheProgramSavesTheAssemblyViewAsCsvAndHtml)
{
    exportAndReadBack("assembly", true, "Binary file: ", "");
}

TEST_P(HostExportToAFileThatCannotBeWritten, EndsTheRunWithItsReason)
{
    const UnwritableCase& c = GetParam();
    const fs::path file = m_dir.path() / c.file;
    const std::string text = c.text(m_dir.path(), file);
    const brisel_test::HostRun run = brisel_test::runHost(exportArguments(file, false), m_dir.path(), "timeout 100");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_TRUE(contains(run.output, text)) << text << "\n--- got:\n" << run.output;
    EXPECT_FALSE(contains(run.output, "exported to")) << run.output;
    // The save's own advice only where the host cannot name the reason itself.
    if (!contains(text, "Check that the folder exists")) {
        EXPECT_FALSE(contains(run.output, "Check that the folder exists")) << run.output;
    }
    // Nothing in the folder is made or changed by a run that fails.
    EXPECT_FALSE(fs::exists(m_dir.file("missing")));
    EXPECT_TRUE(fs::is_directory(m_dir.file("folder.csv")));
    EXPECT_TRUE(fs::is_empty(m_dir.file("folder.csv")));
    EXPECT_EQ(brisel_test::readBytes(m_dir.file("plain")), "not a folder");
    EXPECT_FALSE(fs::exists(m_dir.file("view.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostExportToAFileThatCannotBeWritten,
    ::testing::Values(
        UnwritableCase{"InAMissingFolder", "missing/view.csv", 5,
                       [](const fs::path& folder, const fs::path& file) {
                           return cannotExport(file, (folder / "missing").string() + ": No such file or directory");
                       }},
        UnwritableCase{"InAPlainFile", "plain/view.html", 5,
                       [](const fs::path& folder, const fs::path& file) {
                           return cannotExport(file, (folder / "plain").string() + ": not a folder");
                       }},
        UnwritableCase{
            "ThatIsAFolder", "folder.csv", 5,
            [](const fs::path&, const fs::path& file) { return cannotExport(file, file.string() + ": a folder"); }},
        // Nothing in the way that a look at the folder shows: the failing call's own reason.
        UnwritableCase{"OnAFullDevice", "full.csv", 5,
                       [](const fs::path&, const fs::path& file) {
                           return cannotExport(file, "The file could not be saved: No space left on device.");
                       }},
        UnwritableCase{"WithANameTooLong", std::string(300, 'n') + ".csv", 5,
                       [](const fs::path&, const fs::path& file) {
                           return cannotExport(file, file.string() + ": File name too long");
                       }},
        // Nothing the host can name before it tries: the save's own text for a file it cannot open.
        UnwritableCase{"ThatCannotBeOpened", "/proc/view.csv", 5,
                       [](const fs::path&, const fs::path& file) {
                           return cannotExport(file, "The file could not be saved. Check that the folder exists and "
                                                     "that you may write to it.");
                       }},
        // Refused before anything is opened.
        UnwritableCase{"NeitherCsvNorHtml", "view.txt", 2,
                       [](const fs::path&, const fs::path& file) {
                           return "--export saves CSV or HTML by the file's extension: give a file name ending in "
                                  ".csv, .html or .htm, not \"" +
                                  file.string() + "\"";
                       }}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });
