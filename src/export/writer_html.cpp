#include "export/writer_html.h"

#include "core/messages.h"
#include "export/control_chars.h"

namespace brisel_2_9 {
namespace {

// The characters that would otherwise open a tag, an entity or end an attribute value.
const wchar_t* markupEntity(wchar_t c) noexcept
{
    switch (c) {
    case L'"':
        return L"&quot;";
    case L'&':
        return L"&amp;";
    case L'<':
        return L"&lt;";
    case L'>':
        return L"&gt;";
    default:
        return nullptr;
    }
}

} // namespace

WriterHTML::WriterHTML(int tabWidth) : Writer(tabWidth) {}

// The catalog text and the title are escaped like everything else: a translation or a caller may
// hold "<" or "&", and neither decides what the document does.
void WriterHTML::beginDocument(const std::wstring& title)
{
    m_scratch.assign(L"<html><head><title>");
    escapeTitle(getMessage(L"exportedHTMLTitle"));
    escapeTitle(title);
    m_scratch += L"</title>\n"
                 L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
                 L"</head>\n<body><table>\n";
    flushScratch();
}

void WriterHTML::endDocument()
{
    put(L"</table></body></html>\n");
}

void WriterHTML::beginHeader()
{
    put(L"<tr>");
}

void WriterHTML::headerCell(const std::wstring& text)
{
    m_scratch.assign(L"<th>");
    escapeHtml(text);
    m_scratch += L"</th>";
    flushScratch();
}

void WriterHTML::endHeader()
{
    put(L"</tr>\n");
}

void WriterHTML::beginBody() {}

void WriterHTML::endBody() {}

void WriterHTML::beginRow()
{
    put(L"<tr>");
}

void WriterHTML::endRow()
{
    put(L"</tr>\n");
}

void WriterHTML::cell(const std::wstring& text)
{
    m_scratch.assign(L"<td>");
    escapeHtml(text);
    m_scratch += L"</td>";
    flushScratch();
}

// The export always ends its header lines with an empty one; it only separates the lines from the
// table in the CSV file and would be a stray "<br>" here.
void WriterHTML::textLine(const std::wstring& text)
{
    if (text.empty())
        return;
    m_scratch.clear();
    escapeHtml(text);
    m_scratch += L"<br>\n";
    flushScratch();
}

std::wostringstream& WriterHTML::stream()
{
    return m_out;
}

// Tabs have no tab stops here: each one is the same run of entities wherever it stands, which is
// how the grid indents source lines.
void WriterHTML::escapeHtml(const std::wstring& text)
{
    const wchar_t* p = text.data();
    const wchar_t* const end = p + text.size();
    while (p < end) {
        // Most characters stay as they are: they go in runs.
        const wchar_t* const run = p;
        while (p < end && *p != L' ' && !markupEntity(*p) && !isExportControlChar(*p))
            ++p;
        m_scratch.append(run, std::size_t(p - run));
        if (p == end)
            break;
        const wchar_t c = *p++;
        if (c == L'\t') {
            for (int i = 0; i < m_tabWidth; ++i)
                m_scratch.append(L"&nbsp;", 6);
        } else if (c == L' ') {
            m_scratch.append(L"&nbsp;", 6);
        } else if (const wchar_t* entity = markupEntity(c)) {
            m_scratch += entity;
        }
    }
}

void WriterHTML::escapeTitle(const std::wstring& text)
{
    for (const wchar_t c : text) {
        if (const wchar_t* entity = markupEntity(c))
            m_scratch += entity;
        else if (!isExportControlChar(c))
            m_scratch += c;
    }
}

void WriterHTML::flushScratch()
{
    put(m_scratch);
}

sptr_t<Writer> createWriterHTML(int tabWidth)
{
    return sptr_t<Writer>(new WriterHTML(tabWidth));
}

} // namespace brisel_2_9
