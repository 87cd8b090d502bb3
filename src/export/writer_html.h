// The writer behind the HTML export: one document holding one table, the header lines ahead of its
// first row, every text escaped. Made by createWriterHTML.
#pragma once

#include <string_view>

#include "export/document_stream.h"
#include "export/writer.h"

namespace brisel_2_9 {

class WriterHTML : public Writer {
public:
    explicit WriterHTML(int tabWidth);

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
    ~WriterHTML() override = default;

private:
    // Cell and text-line content, appended to m_scratch: spaces and tabs become "&nbsp;" so the
    // grid's indentation survives.
    void escapeHtml(const std::wstring& text);
    // The document title, appended to m_scratch: markup characters only, spaces stay spaces.
    void escapeTitle(const std::wstring& text);
    void flushScratch();
    void put(std::wstring_view text) { m_document.append(m_out, text.data(), text.size()); }

    std::wostringstream m_out;
    // What one event writes, put together before it goes to the stream in one piece: the stream's
    // own output operators cost far more per character than the characters themselves. Holds
    // nothing from one event to the next.
    std::wstring m_scratch;
    DocumentStream m_document;
};

// The export command passes 4. The count of the new writer is 1.
sptr_t<Writer> createWriterHTML(int tabWidth);

} // namespace brisel_2_9
