// Line-by-line reading shared by the readers of brisel-make-result's inputs (the objdump listing,
// the sample file): lines without their "\n" or "\r\n", numbered from 1 for error messages, and
// the all-or-nothing frame around a reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brisel_make_result {

// Calls onLine(line, number) for every line; stops at the first call that answers false and
// answers false then.
template <class OnLine> bool forEachLine(std::string_view text, OnLine onLine)
{
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!onLine(line, number))
            return false;
    }
    return true;
}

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
