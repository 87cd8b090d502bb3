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
    put(L"\n");
}

void WriterCSV::beginBody() {}

void WriterCSV::endBody() {}

void WriterCSV::beginRow()
{
    m_firstCellInRow = true;
}

void WriterCSV::endRow()
{
    put(L"\n");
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
    const wchar_t* p = text.data();
    const wchar_t* const end = p + text.size();
    while (p < end) {
        // Most characters stay as they are: they go in runs.
        const wchar_t* const run = p;
        while (p < end && *p != L'"' && !isExportControlChar(*p))
            ++p;
        m_scratch.append(run, std::size_t(p - run));
        if (p == end)
            break;
        const wchar_t c = *p++;
        if (c == L'"')
            m_scratch.append(L"\"\"", 2);
        else if (c == L'\t')
            m_scratch.append(L"    ", 4);
    }
}

void WriterCSV::flushScratch()
{
    put(m_scratch);
}

sptr_t<Writer> createWriterCSV(wchar_t separator, int tabWidth)
{
    return sptr_t<Writer>(new WriterCSV(separator, tabWidth));
}

} // namespace brisel_2_9
