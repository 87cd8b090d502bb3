// The writer behind the HTML export: one document holding one table, the header lines ahead of its
// first row, every text escaped. Made by createWriterHTML.
#pragma once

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
    // Cell and text-line content: spaces and tabs become "&nbsp;" so the grid's indentation survives.
    void escapeHtml(const std::wstring& text);
    // The document title: markup characters only, spaces stay spaces.
    void escapeTitle(const std::wstring& text);

    std::wostringstream m_out;
};

// The export command passes 4. The count of the new writer is 1.
sptr_t<Writer> createWriterHTML(int tabWidth);

} // namespace brisel_2_9
