// Line-by-line reading shared by the readers of brisel-make-result's inputs (the objdump listing,
// the sample file): lines without their "\n" or "\r\n", numbered from 1 for error messages, and
// the all-or-nothing frame around a reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brisel_make_result {

// A line without its "\r" before the "\n".
inline std::string_view withoutCarriageReturn(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// Calls onLine(line, number) for every line; stops at the first call that answers false and
// answers false then.
template <class OnLine> bool forEachLine(std::string_view text, OnLine onLine)
{
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (!onLine(withoutCarriageReturn(line), ++number))
            return false;
    }
    return true;
}

// The same for a text that comes in pieces (from a pipe, or a file read a block at a time): a
// line cut by the end of a piece is kept until the rest of it comes. Only that part is held.
class LineReader {
public:
    // Calls onLine for every line that the piece completes.
    template <class OnLine> bool read(std::string_view piece, OnLine onLine)
    {
        if (!m_partial.empty()) {
            const std::size_t newline = piece.find('\n');
            m_partial.append(piece.substr(0, newline));
            if (newline == std::string_view::npos)
                return true;
            piece.remove_prefix(newline + 1);
            const std::string line = std::move(m_partial);
            m_partial.clear();
            if (!onLine(withoutCarriageReturn(line), ++m_number))
                return false;
        }
        const std::size_t lastNewline = piece.rfind('\n');
        if (lastNewline == std::string_view::npos) {
            m_partial.assign(piece);
            return true;
        }
        m_partial.assign(piece.substr(lastNewline + 1));
        return forEachLine(piece.substr(0, lastNewline + 1),
                           [&](std::string_view line, std::size_t) { return onLine(line, ++m_number); });
    }

    // The number of the line the text ends inside, or 0 when it ends with a "\n" (or is empty).
    std::size_t unendedLine() const { return m_partial.empty() ? 0 : m_number + 1; }

private:
    std::string m_partial;
    std::size_t m_number = 0;
};

// A line of input as a message quotes it: in double quotes, cut to a readable length (never inside
// a UTF-8 sequence) with "..." where it was cut.
inline std::string quotedLine(std::string_view line, std::size_t limit = 80)
{
    if (line.size() <= limit)
        return "\"" + std::string(line) + "\"";
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut;
    return "\"" + std::string(line.substr(0, cut)) + "...\"";
}

// "line 12: message"
inline std::string lineError(std::size_t number, const std::string& message)
{
    return "line " + std::to_string(number) + ": " + message;
}

// Runs a Reader (constructed from out, error and the further arguments, with parse(text)) over the
// whole text; on failure out is left empty.
template <class Reader, class Out, class... Args>
bool readWhole(std::string_view text, Out& out, std::string& error, const Args&... args)
{
    out = Out{};
    error.clear();
    Reader reader(out, error, args...);
    if (reader.parse(text))
        return true;
    out = Out{};
    return false;
}

} // namespace brisel_make_result
