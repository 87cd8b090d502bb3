// The writer behind the CSV export: every field in double quotation marks, fields of a line joined
// by the separator, every line ended by one line feed. Made by createWriterCSV.
#pragma once

#include "export/writer.h"

namespace brisel_2_9 {

class WriterCSV : public Writer {
public:
    WriterCSV(wchar_t separator, int tabWidth);

    void beginDocument(const std::wstring& title) override;
    void endDocument() override;
    void beginHeader() override;
    void headerCell(const std::wstring& text) override;
    void endHeader() override;
    void beginBody() override;
    void endBody() override;
    void beginRow() override;
    void endRow() override;
    void cell(const std::wstring& text) override;
    void textLine(const std::wstring& text) override;
    std::wostringstream& stream() override;

protected:
    ~WriterCSV() override = default;

private:
    void escapeCsv(const std::wstring& text);

    std::wostringstream m_out;
    wchar_t m_separator;
    bool m_firstCellInRow = true;
};

// The export command passes "," and 4. The count of the new writer is 1.
sptr_t<Writer> createWriterCSV(wchar_t separator, int tabWidth);

} // namespace brisel_2_9
