/*
 * Parses "key=text" catalog text into a sorted map and fills a message's named placeholders from
 * an argument list. parse is the only method that reads raw text. message and keys only read the
 * map. nil hands out one shared empty catalog, and isNil compares against its address.
 */
#include "sova/catalog.h"

#include "sova/strings.h"

namespace SOVA_2_9 {
namespace {

// Strips only spaces and tabs; parse removes a trailing carriage return before calling it.
std::wstring trim(const std::wstring& s)
{
    const auto first = s.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return std::wstring();
    const auto last = s.find_last_not_of(L" \t");
    return s.substr(first, last - first + 1);
}

// A backslash takes the next character as it stands unless that character is n or t, so a\\b gives
// a\b and \q gives q; a backslash in last place stays.
std::wstring unescape(const std::wstring& s)
{
    std::wstring out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'\\' && i + 1 < s.size()) {
            const wchar_t c = s[++i];
            out.push_back(c == L'n' ? L'\n' : c == L't' ? L'\t' : c);
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

} // namespace

std::wstring message_t::as_ustring(const varg_list& args) const
{
    std::wstring out = m_text;
    // Arguments apply in list order and names match as plain substrings, so a later argument's
    // name can also match text an earlier one inserted.
    for (const argument& arg : args.arguments()) {
        if (arg.name().empty())
            continue;
        const std::wstring& value = arg.value().isNil() ? std::wstring() : arg.value().text();
        // The search resumes after the inserted value, so a value holding its own name, such as
        // "%1" for %1, is put in once rather than looping.
        for (std::size_t pos = out.find(arg.name()); pos != std::wstring::npos;
             pos = out.find(arg.name(), pos + value.size()))
            out.replace(pos, arg.name().size(), value);
    }
    return out;
}

const catalog_t* catalog_t::nil()
{
    static const catalog_t nilCatalog;
    return &nilCatalog;
}

bool catalog_t::parse(const std::string& utf8, int* badLine)
{
    std::wstring text = strings::utf8_to_utf16(utf8);
    if (!text.empty() && text.front() == 0xFEFF)
        text.erase(0, 1);
    int lineNo = 0;
    std::size_t start = 0;
    // Using <= lets a last line without a line break, or an empty text, be read once; the end ==
    // size checks leave the loop. Trace: "a=1\n" gives the line "a=1", then start is 4 and the
    // empty tail ends the loop.
    while (start <= text.size()) {
        auto end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        const std::wstring trimmed = trim(line);
        if (trimmed.empty() || trimmed.front() == L'#') {
            if (end == text.size())
                break;
            continue;
        }
        // The split uses the untrimmed line: the key is trimmed but the text keeps spaces after
        // '=', so "k = v" stores " v"; a repeated key replaces the earlier text, and lines already
        // read stay on failure.
        const auto eq = line.find(L'=');
        if (eq == std::wstring::npos) {
            if (badLine)
                *badLine = lineNo;
            return false;
        }
        m_messages[trim(line.substr(0, eq))] = unescape(line.substr(eq + 1));
        if (end == text.size())
            break;
    }
    return true;
}

message_t catalog_t::message(const std::wstring& key) const
{
    auto it = m_messages.find(key);
    return it == m_messages.end() ? message_t() : message_t(it->second);
}

std::vector<std::wstring> catalog_t::keys() const
{
    std::vector<std::wstring> out;
    out.reserve(m_messages.size());
    for (const auto& [key, text] : m_messages)
        out.push_back(key);
    return out;
}

} // namespace SOVA_2_9
