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
    m_out << L"</table></body></html>\n";
}

void WriterHTML::beginHeader()
{
    m_out << L"<tr>";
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
    m_out << L"</tr>\n";
}

void WriterHTML::beginBody() {}

void WriterHTML::endBody() {}

void WriterHTML::beginRow()
{
    m_out << L"<tr>";
}

void WriterHTML::endRow()
{
    m_out << L"</tr>\n";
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
    for (const wchar_t c : text) {
        if (c == L'\t') {
            for (int i = 0; i < m_tabWidth; ++i)
                m_scratch += L"&nbsp;";
        } else if (c == L' ') {
            m_scratch += L"&nbsp;";
        } else if (const wchar_t* entity = markupEntity(c)) {
            m_scratch += entity;
        } else if (!isExportControlChar(c)) {
            m_scratch += c;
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
    m_out.write(m_scratch.data(), std::streamsize(m_scratch.size()));
}

sptr_t<Writer> createWriterHTML(int tabWidth)
{
    return sptr_t<Writer>(new WriterHTML(tabWidth));
}

} // namespace brisel_2_9
