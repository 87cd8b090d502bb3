// The writer behind the CSV export: every field in double quotation marks, fields of a line joined
// by the separator, every line ended by one line feed. Made by createWriterCSV.
#pragma once

#include <string_view>

#include "export/document_stream.h"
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
    // Appends the escaped text to m_scratch.
    void escapeCsv(const std::wstring& text);
    void flushScratch();
    void put(std::wstring_view text) { m_document.append(m_out, text.data(), text.size()); }

    std::wostringstream m_out;
    wchar_t m_separator;
    bool m_firstCellInRow = true;
    // What one event writes, put together before it goes to the stream in one piece: the stream's
    // own output operators cost far more per character than the characters themselves. Holds
    // nothing from one event to the next.
    std::wstring m_scratch;
    DocumentStream m_document;
};

// The export command passes "," and 4. The count of the new writer is 1.
sptr_t<Writer> createWriterCSV(wchar_t separator, int tabWidth);

} // namespace brisel_2_9
