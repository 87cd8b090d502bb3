/*
 * Runs the strict check by starting xmllint as a child process. runTool spawns a program with its
 * output and error streams joined into one pipe, reads the pipe to its end, then waits for the
 * exit status. strictHtmlProblems uses it in three ways: the HTML parser on the saved file, the
 * XML parser on a rewritten copy saved next to it, and one XPath query per expected count or text.
 * Each failing step adds one message to the returned list, so one file can report several
 * problems.
 */
#include "strict_html.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <boost/algorithm/string/replace.hpp>

#include "support/test_files.h"

// The child gets the test process's own environment.
extern char** environ;

namespace brisel_test {
namespace {

// A program's exit status and everything it wrote to its output and error streams.
struct ToolRun {
    // Stays -1 when the pipe or the spawn fails or the program does not exit normally.
    int status = -1;
    std::string output;
};

ToolRun runTool(const std::vector<std::string>& args)
{
    ToolRun run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 both go to the pipe's write end, so output holds both streams in the
    // order they arrived.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    // The child drops its copy of the read end and keeps only the end it writes to.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp looks argv[0] up on PATH. A failed spawn still falls through to the read loop,
    // which ends at once because the parent has closed the only write end.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    char buffer[4096];
    // Reads until end of file. A read interrupted by a signal (EINTR) is retried, and any other
    // error stops the loop with what was read so far.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            run.output.append(buffer, std::size_t(n));
        else if (errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    // Only a normal exit gives a status. A failed spawn or a child ended by a signal leaves -1 and
    // adds a note naming the program.
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    else
        run.output += "could not run " + args.front();
    return run;
}

} // namespace

std::vector<std::string> strictHtmlProblems(const std::filesystem::path& file, const ReadBack& expected)
{
    std::vector<std::string> problems;
    const std::string path = file.string();
    // With --noout a clean parse prints nothing, so any output counts as a problem even when the
    // status is 0.
    const ToolRun parsed = runTool({"xmllint", "--html", "--noout", path});
    if (parsed.status != 0 || !parsed.output.empty())
        problems.push_back("HTML parser: status " + std::to_string(parsed.status) + ": " + parsed.output);

    std::string xml = brisel_test::readBytes(file);
    // XML predefines only five named entities, so &nbsp; becomes its numeric form. The next two
    // lines close the void br and meta elements the way XML needs.
    boost::algorithm::replace_all(xml, "&nbsp;", "&#160;");
    boost::algorithm::replace_all(xml, "<br>", "<br/>");
    boost::algorithm::replace_all(xml, "charset=UTF-8\">", "charset=UTF-8\"/>");
    // The XML copy is the same path with ".xml" added, for example export.out.xml.
    const std::filesystem::path xmlFile = file.string() + ".xml";
    brisel_test::writeBytes(xmlFile, xml);
    const ToolRun strict = runTool({"xmllint", "--noout", xmlFile.string()});
    if (strict.status != 0 || !strict.output.empty())
        problems.push_back("XML parser: status " + std::to_string(strict.status) + ": " + strict.output);

    auto query = [&](const std::string& xpath) {
        // Queries go to the original file through the HTML parser. The trailing newline xmllint
        // prints is dropped so the answer compares with a plain value.
        std::string answer = runTool({"xmllint", "--html", "--xpath", xpath, path}).output;
        if (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    };
    auto expect = [&](const std::string& xpath, const std::string& value) {
        const std::string answer = query(xpath);
        if (answer != value)
            problems.push_back(xpath + " is \"" + answer + "\", not \"" + value + "\"");
    };
    const std::size_t columns = expected.captions.size();
    const std::size_t rows = expected.rows.size();
    // html, head, title, meta, body, table; a br per text line; the header row and the data rows.
    const std::size_t elements = 6 + expected.textLines + (1 + rows) + columns + rows * columns;
    expect("count(//*)", std::to_string(elements));
    // The text lines' br elements count as children of table, next to the rows; for the same grid
    // that is 2 + 1 + 2 = 5.
    expect("count(/html/body/table/*)", std::to_string(expected.textLines + 1 + rows));
    expect("count(/html/body/table/tr)", std::to_string(1 + rows));
    for (std::size_t c = 0; c < columns; ++c)
        expect("string(/html/body/table/tr[1]/th[" + std::to_string(c + 1) + "])", expected.captions[c]);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < expected.rows[r].size(); ++c)
            expect("string(/html/body/table/tr[" + std::to_string(r + 2) + "]/td[" + std::to_string(c + 1) + "])",
                   expected.rows[r][c]);
    return problems;
}

} // namespace brisel_test
