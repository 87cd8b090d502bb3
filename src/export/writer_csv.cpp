#include "export/writer_csv.h"

#include "export/control_chars.h"

namespace brisel_2_9 {

WriterCSV::WriterCSV(wchar_t separator, int tabWidth) : Writer(tabWidth), m_separator(separator) {}

void WriterCSV::beginDocument(const std::wstring& /*title*/) {}

void WriterCSV::endDocument() {}

void WriterCSV::beginHeader()
{
    m_firstCellInRow = true;
}

void WriterCSV::headerCell(const std::wstring& text)
{
    cell(text);
}

void WriterCSV::endHeader()
{
    m_out << L'\n';
}

void WriterCSV::beginBody() {}

void WriterCSV::endBody() {}

void WriterCSV::beginRow()
{
    m_firstCellInRow = true;
}

void WriterCSV::endRow()
{
    m_out << L'\n';
}

void WriterCSV::cell(const std::wstring& text)
{
    m_scratch.clear();
    if (!m_firstCellInRow)
        m_scratch += m_separator;
    m_scratch += L'"';
    escapeCsv(text);
    m_scratch += L'"';
    flushScratch();
    m_firstCellInRow = false;
}

void WriterCSV::textLine(const std::wstring& text)
{
    m_scratch.assign(1, L'"');
    escapeCsv(text);
    m_scratch += L"\"\n";
    flushScratch();
}

std::wostringstream& WriterCSV::stream()
{
    return m_out;
}

// A field never spans lines, so spreadsheet programs that split on line ends before they look at
// quotes still see one record per grid row. Tabs are a fixed four spaces: the CSV format has no
// use for the tab width, which belongs to the HTML layout.
void WriterCSV::escapeCsv(const std::wstring& text)
{
    for (const wchar_t c : text) {
        if (c == L'"')
            m_scratch += L"\"\"";
        else if (c == L'\t')
            m_scratch += L"    ";
        else if (!isExportControlChar(c))
            m_scratch += c;
    }
}

void WriterCSV::flushScratch()
{
    m_out.write(m_scratch.data(), std::streamsize(m_scratch.size()));
}

sptr_t<Writer> createWriterCSV(wchar_t separator, int tabWidth)
{
    return sptr_t<Writer>(new WriterCSV(separator, tabWidth));
}

} // namespace brisel_2_9
