// Message catalogs: a catalog maps a key to a message; a message is formatted with a list of
// named arguments ("%1" is put in place of its argument's text). A loaded catalog is never
// changed again, so any thread may read it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SOVA_2_9 {

// The value of a message argument: nil, a text, or an integer (which a message shows in decimal).
class variant {
public:
    variant() = default;
    variant(std::wstring text) : m_text(std::move(text)), m_nil(false) {}
    variant(const wchar_t* text) : m_text(text ? text : L""), m_nil(text == nullptr) {}
    variant(std::int64_t number) : m_text(std::to_wstring(number)), m_nil(false), m_integer(true) {}
    bool isNil() const noexcept { return m_nil; }
    bool isInteger() const noexcept { return m_integer; }
    const std::wstring& text() const noexcept { return m_text; }

private:
    std::wstring m_text;
    bool m_nil = true;
    bool m_integer = false;
};

class argument {
public:
    argument() = default;
    argument(std::wstring name, variant value) : m_name(std::move(name)), m_value(std::move(value)) {}
    const std::wstring& name() const noexcept { return m_name; }
    const variant& value() const noexcept { return m_value; }

private:
    std::wstring m_name;
    variant m_value;
};

class varg_list {
public:
    varg_list() = default;
    varg_list(std::initializer_list<argument> args) : m_args(args) {}
    void add(argument arg) { m_args.push_back(std::move(arg)); }
    const std::vector<argument>& arguments() const noexcept { return m_args; }

private:
    std::vector<argument> m_args;
};

class message_t {
public:
    message_t() = default;
    explicit message_t(std::wstring text) : m_text(std::move(text)) {}
    std::size_t size() const noexcept { return m_text.size(); }
    const std::wstring& raw() const noexcept { return m_text; }
    // Each argument's name ("%1") is replaced by its text; a nil argument by nothing.
    std::wstring as_ustring(const varg_list& args = varg_list()) const;

private:
    std::wstring m_text;
};

class catalog_t {
public:
    catalog_t() = default;

    // The catalog that knows no key; lookups in it give empty messages.
    static const catalog_t* nil();
    bool isNil() const noexcept { return this == nil(); }

    // Parses catalog text: UTF-8, one "key=text" a line; blank lines and lines starting with '#'
    // are skipped; in the text, \n, \t and \\ stand for a line break, a tab and a backslash.
    // Answers false (with the 1-based line number in *badLine) on a line without '='.
    bool parse(const std::string& utf8, int* badLine = nullptr);
    void set(const std::wstring& key, const std::wstring& text) { m_messages[key] = text; }

    // An empty message when the key is missing.
    message_t message(const std::wstring& key) const;
    std::size_t size() const noexcept { return m_messages.size(); }
    std::vector<std::wstring> keys() const;

private:
    std::map<std::wstring, std::wstring> m_messages;
};

} // namespace SOVA_2_9
