// Tagged value of the general helpers: metric cells, totals and provider properties.
// Tags 0-9 are integers (9 is unsigned 64-bit), 10-11 floating point, 12/13 owned narrow/wide
// strings, 14/15 borrowed narrow/wide strings, 16 owned length-prefixed bytes, 17 empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace olmix2 {

enum variant_tag_t : std::uint8_t {
    VT_I8 = 0,  // signed 8-bit
    VT_U8 = 1,  // unsigned 8-bit
    VT_I16 = 2, // signed 16-bit
    VT_U16 = 3, // unsigned 16-bit
    VT_I32 = 4, // signed 32-bit
    VT_U32 = 5, // unsigned 32-bit
    VT_I64 = 6, // signed 64-bit
    VT_BOOL = 7,
    VT_CHAR = 8, // a code point, unsigned
    VT_U64 = 9,
    VT_FLOAT = 10,
    VT_DOUBLE = 11,
    VT_STR = 12,      // owned narrow string
    VT_WSTR = 13,     // owned wide string
    VT_STR_REF = 14,  // borrowed narrow string
    VT_WSTR_REF = 15, // borrowed wide string
    VT_BYTES = 16,    // owned, 4-byte length then the bytes
    VT_EMPTY = 17,
};

class variant_t {
public:
    variant_t() noexcept { m_val.u = 0; }
    variant_t(std::int8_t v) { setInt(VT_I8, v); }
    variant_t(std::uint8_t v) { setUInt(VT_U8, v); }
    variant_t(std::int16_t v) { setInt(VT_I16, v); }
    variant_t(std::uint16_t v) { setUInt(VT_U16, v); }
    variant_t(std::int32_t v) { setInt(VT_I32, v); }
    variant_t(std::uint32_t v) { setUInt(VT_U32, v); }
    variant_t(long v) { setInt(VT_I64, v); }
    variant_t(unsigned long v) { setUInt(VT_U64, v); }
    variant_t(long long v) { setInt(VT_I64, v); }
    variant_t(unsigned long long v) { setUInt(VT_U64, v); }
    variant_t(bool v) { setUInt(VT_BOOL, v ? 1 : 0); }
    variant_t(char32_t v) { setUInt(VT_CHAR, v); }
    variant_t(float v) { setReal(VT_FLOAT, v); }
    variant_t(double v) { setReal(VT_DOUBLE, v); }
    variant_t(const char* s);
    variant_t(const std::string& s);
    variant_t(const wchar_t* s);
    variant_t(const std::wstring& s);

    // An integer of the given tag (0-9) from the raw 8-byte value field.
    static variant_t fromInteger(variant_tag_t tag, std::uint64_t raw);
    // A floating value of tag 10 or 11.
    static variant_t fromReal(variant_tag_t tag, double v);
    static variant_t fromBytes(const void* data, std::uint32_t size);
    // Borrowed strings: the variant points at the caller's text, which must outlive it.
    static variant_t borrowed(const char* s);
    static variant_t borrowed(const wchar_t* s);

    // Inline where nothing is owned: metric cells are numbers, copied and dropped by the million.
    variant_t(const variant_t& other)
    {
        if (other.ownsHeap()) {
            copyFrom(other);
        } else {
            m_tag = other.m_tag;
            m_val = other.m_val;
        }
    }
    variant_t(variant_t&& other) noexcept : m_tag(other.m_tag), m_val(other.m_val)
    {
        other.m_tag = VT_EMPTY;
        other.m_val.u = 0;
    }
    variant_t& operator=(const variant_t& other);
    variant_t& operator=(variant_t&& other) noexcept
    {
        if (this != &other) {
            clear();
            m_tag = other.m_tag;
            m_val = other.m_val;
            other.m_tag = VT_EMPTY;
            other.m_val.u = 0;
        }
        return *this;
    }
    ~variant_t()
    {
        if (ownsHeap())
            releaseHeap();
    }

    variant_tag_t tag() const noexcept { return m_tag; }
    bool isEmpty() const noexcept { return m_tag == VT_EMPTY; }
    bool isInteger() const noexcept { return m_tag <= VT_U64; }
    bool isSignedInteger() const noexcept;
    bool isReal() const noexcept { return m_tag == VT_FLOAT || m_tag == VT_DOUBLE; }
    bool isText() const noexcept;

    // The raw 8-byte value field (integers are stored sign- or zero-extended).
    std::uint64_t raw() const noexcept { return m_val.u; }
    std::int64_t asInt64() const noexcept { return m_val.i; }
    std::uint64_t asUInt64() const noexcept { return m_val.u; }
    double asDouble() const noexcept { return m_val.d; }
    // Numbers read as a double (signed integers as signed); 0 for other tags.
    double toDouble() const noexcept;

    const char* narrow() const noexcept;  // tags 12 and 14, else null
    const wchar_t* wide() const noexcept; // tags 13 and 15, else null
    std::wstring toWString() const;       // text of strings and numbers; empty when empty
    const std::uint8_t* bytes() const noexcept;
    std::uint32_t byteCount() const noexcept;

    void clear() noexcept
    {
        if (ownsHeap())
            releaseHeap();
        m_tag = VT_EMPTY;
        m_val.u = 0;
    }

    // Same tag and same value (string and byte payloads compared by content).
    friend bool operator==(const variant_t& a, const variant_t& b) noexcept;

private:
    void setInt(variant_tag_t tag, std::int64_t v) noexcept
    {
        m_tag = tag;
        m_val.i = v;
    }
    void setUInt(variant_tag_t tag, std::uint64_t v) noexcept
    {
        m_tag = tag;
        m_val.u = v;
    }
    void setReal(variant_tag_t tag, double v) noexcept
    {
        m_tag = tag;
        m_val.d = v;
    }
    bool ownsHeap() const noexcept { return m_tag == VT_STR || m_tag == VT_WSTR || m_tag == VT_BYTES; }
    // Deletes the owned payload; the tag and value are left for the caller to reset.
    void releaseHeap() noexcept;
    void copyFrom(const variant_t& other);

    variant_tag_t m_tag = VT_EMPTY;
    union {
        std::uint64_t u;
        std::int64_t i;
        double d;
        char* s;
        wchar_t* w;
        const char* cs;
        const wchar_t* cw;
        std::uint8_t* b;
    } m_val;
};

} // namespace olmix2
