// The export writer: exporting a grid drives one of these through a fixed sequence of document,
// text-line, header, body, row and cell events, and the writer renders them into its own wide
// string stream, which the export command then saves (core/text_file.h).
#pragma once

#include <sstream>
#include <string>

#include "core/sptr.h"

namespace brisel_2_9 {

// The counted head of the writer family; ref_counter_t<Base> supplies add_ref, release and the
// query answering null.
class Base : public object_interface_t {
protected:
    ~Base() override = default;
};

class Writer : public ref_counter_t<Base> {
public:
    explicit Writer(int tabWidth) noexcept : m_tabWidth(tabWidth) {}

    virtual void beginDocument(const std::wstring& title) = 0;
    virtual void endDocument() = 0;
    virtual void beginHeader() = 0;
    virtual void headerCell(const std::wstring& text) = 0;
    virtual void endHeader() = 0;
    virtual void beginBody() = 0;
    virtual void endBody() = 0;
    virtual void beginRow() = 0;
    virtual void endRow() = 0;
    virtual void cell(const std::wstring& text) = 0;
    // Free text ahead of the table (the export's header lines).
    virtual void textLine(const std::wstring& text) = 0;
    // The document written so far. Line ends are "\n"; saving turns them into CR LF.
    virtual std::wostringstream& stream() = 0;

protected:
    ~Writer() override = default;

    // How many spaces one tab stands for; only the HTML escaper reads it.
    int m_tabWidth;
};

} // namespace brisel_2_9
