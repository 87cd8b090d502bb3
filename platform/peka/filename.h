// File names: parsing (both '/' and '\' separate components, so paths written on Windows work),
// canonical forms, directory components and the directory test. On Linux the drive is empty.
#pragma once

#include <deque>
#include <string>

namespace PEKA_3_1 {

class String {
public:
    String() = default;
    String(const wchar_t* text) : m_text(text ? text : L"") {}
    String(std::wstring text) : m_text(std::move(text)) {}
    const wchar_t* wcharPtr() const noexcept { return m_text.c_str(); }
    const std::wstring& str() const noexcept { return m_text; }
    bool operator==(const String&) const = default;

private:
    std::wstring m_text;
};

// A list walked with reset() and next(); next() answers null after the last element.
class StringList {
public:
    bool isEmpty() const noexcept { return m_items.empty(); }
    std::size_t count() const noexcept { return m_items.size(); }
    void append(String s) { m_items.push_back(std::move(s)); }
    void reset() noexcept { m_pos = 0; }
    const String* next() noexcept { return m_pos < m_items.size() ? &m_items[m_pos++] : nullptr; }
    void removeTail()
    {
        if (!m_items.empty())
            m_items.pop_back();
        if (m_pos > m_items.size())
            m_pos = m_items.size();
    }

private:
    std::deque<String> m_items;
    std::size_t m_pos = 0;
};

class Filename {
public:
    using Format = int;

    // Format 0 is the native form; the flag is accepted for callers and has no effect here.
    Filename(const String& name, Format format = 0, bool flag = false);

    // Absolute (against the current directory), '.' and '..' folded, separators as '/'.
    // Symbolic links are not resolved: the user's spelling of the folders is kept.
    Filename canonical() const;
    String drive() const;
    // The directory components from the top down, each with its leading separator
    // ("/home", "/user"), so that drive() followed by them spells the directory.
    StringList directories() const;
    // The directory part ("/" for a name in the root, empty for a bare file name).
    String path() const;
    const wchar_t* wcharPtr() const noexcept { return m_name.wcharPtr(); }

private:
    String m_name;
};

bool isDirectory(const Filename& name);

} // namespace PEKA_3_1
