/*
 * Parses the text sample file into a SampleFile. The file starts with a "samples 1" record,
 * followed by one record per line. Blank lines and lines starting with '#' are skipped. Each
 * record is checked against the records before it: modules must be numbered 0, 1, 2 in order,
 * build ids and samples may only refer to modules already named, and samples may only refer to
 * threads already listed. A leading byte-order mark is removed first. After the last line, the
 * header and at least one module must have been seen.
 */
#include "make_result/sample_file.h"

#include <charconv>
#include <set>

#include "make_result/text_lines.h"

namespace brisel_make_result {

namespace {

// Splits off the first blank-separated field; rest keeps what follows the single separator.
std::string_view nextField(std::string_view& rest)
{
    // Exactly one space separates fields: in "a  b" the field is "a" and rest is " b", so the next
    // field is empty, which readNumber rejects.
    const std::size_t space = rest.find(' ');
    const std::string_view field = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return field;
}

template <class T> bool readNumber(std::string_view text, T& value, int base = 10)
{
    if (text.empty())
        return false;
    // The whole text must be the number: "12x" fails, and a value too large for T gives an error,
    // so it also fails.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// Whole bytes in hexadecimal, as a build-id note holds them.
bool isBuildId(std::string_view text)
{
    // An odd number of digits, as in "abc", is no whole number of bytes and is refused.
    return !text.empty() && text.size() % 2 == 0 &&
           text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

class Parser {
public:
    Parser(SampleFile& out, std::string& error) : m_out(out), m_error(error) {}

    bool parse(std::string_view text)
    {
        const bool read = forEachLine(text, [this](std::string_view line, std::size_t number) {
            // Comment lines and blank lines pass untouched; every other line must parse as a
            // record.
            return line.empty() || line.front() == '#' || parseRecord(line, number);
        });
        if (!read)
            return false;
        // A file that holds only comments or blank lines fails here.
        if (!m_versionSeen) {
            m_error = "not a sample file: the \"samples 1\" record is missing";
            return false;
        }
        if (m_out.modules.empty()) {
            m_error = "the sample file names no module";
            return false;
        }
        return true;
    }

private:
    bool fail(std::size_t lineNumber, const std::string& message)
    {
        m_error = lineError(lineNumber, message);
        return false;
    }

    bool parseRecord(std::string_view line, std::size_t lineNumber)
    {
        std::string_view rest = line;
        const std::string_view kind = nextField(rest);
        // The first line that is not a comment must be the header; comments may come before it.
        if (!m_versionSeen) {
            if (kind != "samples")
                return fail(lineNumber, "not a sample file: it must start with \"samples 1\"");
            // rest must be exactly "1": "01" and "1 " are both refused.
            if (rest != "1")
                return fail(lineNumber, "sample file format " + quotedLine(rest) + " is not known (1 is)");
            m_versionSeen = true;
            return true;
        }
        if (kind == "interval-ns") {
            if (!readNumber(rest, m_out.intervalNanoseconds) || m_out.intervalNanoseconds == 0)
                return fail(lineNumber, "interval-ns needs a positive whole number");
            return true;
        }
        if (kind == "module") {
            int index = 0;
            // The path is everything after the index, spaces included; a missing path is refused.
            if (!readNumber(nextField(rest), index) || rest.empty())
                return fail(lineNumber, "a module record reads \"module <index> <path>\"");
            // Each index must equal the number of modules read so far, so modules[i] is always
            // module i and later records can index by module number.
            if (index != static_cast<int>(m_out.modules.size()))
                return fail(lineNumber, "module " + std::to_string(index) + " is out of order (expected " +
                                            std::to_string(m_out.modules.size()) + ")");
            m_out.modules.push_back({index, std::string(rest), {}});
            return true;
        }
        if (kind == "build-id") {
            int index = 0;
            if (!readNumber(nextField(rest), index) || !isBuildId(rest))
                return fail(lineNumber, "a build-id record reads \"build-id <module index> <hexadecimal id>\"");
            // A build id may only follow its module's record.
            if (index < 0 || index >= static_cast<int>(m_out.modules.size()))
                return fail(lineNumber,
                            "build id of module " + std::to_string(index) + ", which no module record before it names");
            std::string& buildId = m_out.modules[static_cast<std::size_t>(index)].buildId;
            if (!buildId.empty())
                return fail(lineNumber, "module " + std::to_string(index) + " has a build id already");
            // Stored in lower case, so "AB12" and "ab12" give the same id.
            for (const char c : rest)
                buildId += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
            return true;
        }
        if (kind == "thread") {
            SampledThreadInfo thread;
            if (!readNumber(nextField(rest), thread.osId))
                return fail(lineNumber, "a thread record reads \"thread <os id> <name>\"");
            // The set both refuses a thread listed twice and lets sample records check their
            // thread.
            if (!m_threadIds.insert(thread.osId).second)
                return fail(lineNumber, "thread " + std::to_string(thread.osId) + " is listed twice");
            thread.name = std::string(rest);
            m_out.threads.push_back(std::move(thread));
            return true;
        }
        if (kind == "sample") {
            Sample sample;
            const std::string_view thread = nextField(rest);
            const std::string_view module = nextField(rest);
            const std::string_view address = nextField(rest);
            const std::string_view time = nextField(rest);
            // "sample 42 0 0x1a2b 1000000" gives thread 42, module 0, address 0x1a2b and 1 ms of
            // CPU time. The prefix must be a lowercase "0x", and nothing may follow the time.
            if (!readNumber(thread, sample.threadOsId) || !readNumber(module, sample.module) ||
                address.substr(0, 2) != "0x" || !readNumber(address.substr(2), sample.rva, 16) ||
                !readNumber(time, sample.cpuNanoseconds) || !rest.empty())
                return fail(lineNumber, "a sample record reads \"sample <os id> <module> 0x<address> <cpu ns>\"");
            // A thread must be listed before any of its samples.
            if (!m_threadIds.count(sample.threadOsId))
                return fail(lineNumber, "sample of thread " + std::string(thread) + ", which no thread record names");
            // This also refuses a negative module number, which readNumber accepts.
            if (sample.module < 0 || sample.module >= static_cast<int>(m_out.modules.size()))
                return fail(lineNumber, "sample in module " + std::string(module) + ", which no module record names");
            m_out.samples.push_back(sample);
            return true;
        }
        return fail(lineNumber, "unknown record " + quotedLine(kind));
    }

    SampleFile& m_out;
    std::string& m_error;
    // Set by the header record; until then, every line except a comment must be that header.
    bool m_versionSeen = false;
    // The OS ids of the thread records read so far.
    std::set<std::int64_t> m_threadIds;
};

} // namespace

bool parseSampleFile(std::string_view text, SampleFile& out, std::string& error)
{
    // Some editors start every UTF-8 file they save with a byte-order mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Only the mark at the very start is removed; a mark anywhere else stays part of the text.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    return readWhole<Parser>(text, out, error);
}

} // namespace brisel_make_result
