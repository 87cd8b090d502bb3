/*
 * Implements the heap side of variant_t: owned narrow, wide and byte payloads are deep-copied on
 * copy and freed by tag, while numbers and borrowed strings are copied as raw union values. A byte
 * payload is one block, a 4-byte length followed by the bytes. Conversions pick the union member
 * by tag, and equality requires equal tags before it compares contents.
 */
#include "olmix/variant.h"

#include <cstring>
#include <cwchar>
#include <sstream>

#include "sova/strings.h"

namespace olmix2 {
namespace {

// A null source stays null rather than becoming empty text.
char* copyNarrow(const char* s)
{
    if (!s)
        return nullptr;
    const std::size_t n = std::strlen(s);
    char* p = new char[n + 1];
    std::memcpy(p, s, n + 1);
    return p;
}

// Copies exactly n characters and terminates the copy itself.
wchar_t* copyWide(const wchar_t* s, std::size_t n)
{
    wchar_t* p = new wchar_t[n + 1];
    std::wmemcpy(p, s, n);
    p[n] = L'\0';
    return p;
}

// The block's first 4 bytes hold the payload length, so the whole block is copied: a length of 3
// copies 7 bytes.
std::uint8_t* copyBytes(const std::uint8_t* b)
{
    if (!b)
        return nullptr;
    std::uint32_t n;
    std::memcpy(&n, b, sizeof n);
    auto* p = new std::uint8_t[sizeof n + n];
    std::memcpy(p, b, sizeof n + n);
    return p;
}

} // namespace

variant_t::variant_t(const char* s)
{
    m_val.s = copyNarrow(s);
    m_tag = VT_STR;
}

variant_t::variant_t(const std::string& s)
{
    m_val.s = new char[s.size() + 1];
    std::memcpy(m_val.s, s.c_str(), s.size() + 1);
    m_tag = VT_STR;
}

variant_t::variant_t(const wchar_t* s)
{
    // A null pointer yields a wide-string variant with a null payload, which wide() answers as
    // null.
    m_val.w = s ? copyWide(s, std::wcslen(s)) : nullptr;
    m_tag = VT_WSTR;
}

variant_t::variant_t(const std::wstring& s)
{
    m_val.w = copyWide(s.c_str(), s.size());
    m_tag = VT_WSTR;
}

variant_t variant_t::fromInteger(variant_tag_t tag, std::uint64_t raw)
{
    variant_t v;
    // A tag above VT_U64 leaves the default variant, tag VT_EMPTY and value 0.
    if (tag <= VT_U64)
        v.setUInt(tag, raw);
    return v;
}

variant_t variant_t::fromReal(variant_tag_t tag, double d)
{
    variant_t v;
    if (tag == VT_FLOAT || tag == VT_DOUBLE) {
        v.m_tag = tag;
        v.m_val.d = d;
    }
    return v;
}

variant_t variant_t::fromBytes(const void* data, std::uint32_t size)
{
    variant_t v;
    // Size 0 still allocates the 4-byte prefix, and data is not read then, so it may be null.
    auto* p = new std::uint8_t[sizeof size + size];
    std::memcpy(p, &size, sizeof size);
    if (size)
        std::memcpy(p + sizeof size, data, size);
    v.m_val.b = p;
    v.m_tag = VT_BYTES;
    return v;
}

variant_t variant_t::borrowed(const char* s)
{
    variant_t v;
    v.m_val.cs = s;
    v.m_tag = VT_STR_REF;
    return v;
}

variant_t variant_t::borrowed(const wchar_t* s)
{
    variant_t v;
    v.m_val.cw = s;
    v.m_tag = VT_WSTR_REF;
    return v;
}

// The copy is built before the old payload is freed, so if the copy throws, this variant is left
// unchanged.
variant_t& variant_t::operator=(const variant_t& other)
{
    if (this != &other) {
        variant_t tmp(other);
        *this = std::move(tmp);
    }
    return *this;
}

void variant_t::copyFrom(const variant_t& other)
{
    // The tag is written only after the payload copy has succeeded.
    m_val.u = 0;
    switch (other.m_tag) {
    case VT_STR:
        m_val.s = copyNarrow(other.m_val.s);
        break;
    case VT_WSTR:
        m_val.w = other.m_val.w ? copyWide(other.m_val.w, std::wcslen(other.m_val.w)) : nullptr;
        break;
    case VT_BYTES:
        m_val.b = copyBytes(other.m_val.b);
        break;
    default:
        // Borrowed strings are copied as pointers, so the copy points at the same caller text.
        m_val = other.m_val;
        break;
    }
    m_tag = other.m_tag;
}

void variant_t::releaseHeap() noexcept
{
    // Only owned tags free anything; borrowed strings are never deleted.
    switch (m_tag) {
    case VT_STR:
        delete[] m_val.s;
        break;
    case VT_WSTR:
        delete[] m_val.w;
        break;
    case VT_BYTES:
        delete[] m_val.b;
        break;
    default:
        break;
    }
}

bool variant_t::isSignedInteger() const noexcept
{
    return m_tag == VT_I8 || m_tag == VT_I16 || m_tag == VT_I32 || m_tag == VT_I64;
}

bool variant_t::isText() const noexcept
{
    return m_tag == VT_STR || m_tag == VT_WSTR || m_tag == VT_STR_REF || m_tag == VT_WSTR_REF;
}

double variant_t::toDouble() const noexcept
{
    if (isReal())
        return m_val.d;
    // Signed tags are checked before isInteger so that a VT_I32 holding -5, stored sign-extended,
    // reads -5.0 rather than the huge unsigned value of the same bits.
    if (isSignedInteger())
        return static_cast<double>(m_val.i);
    if (isInteger())
        return static_cast<double>(m_val.u);
    return 0.0;
}

const char* variant_t::narrow() const noexcept
{
    // Owned and borrowed strings share the union storage, so cs reads either one.
    return (m_tag == VT_STR || m_tag == VT_STR_REF) ? m_val.cs : nullptr;
}

const wchar_t* variant_t::wide() const noexcept
{
    return (m_tag == VT_WSTR || m_tag == VT_WSTR_REF) ? m_val.cw : nullptr;
}

std::wstring variant_t::toWString() const
{
    // Wide text is returned as is and narrow text is treated as UTF-8; reals use the stream's
    // default formatting, and empty and byte variants give empty text.
    if (const wchar_t* w = wide())
        return w;
    if (const char* s = narrow())
        return SOVA_2_9::strings::utf8_to_utf16(s);
    if (isSignedInteger())
        return std::to_wstring(m_val.i);
    if (isInteger())
        return std::to_wstring(m_val.u);
    if (isReal()) {
        std::wostringstream out;
        out << m_val.d;
        return out.str();
    }
    return std::wstring();
}

const std::uint8_t* variant_t::bytes() const noexcept
{
    // The pointer skips the 4-byte length prefix.
    return (m_tag == VT_BYTES && m_val.b) ? m_val.b + sizeof(std::uint32_t) : nullptr;
}

std::uint32_t variant_t::byteCount() const noexcept
{
    if (m_tag != VT_BYTES || !m_val.b)
        return 0;
    std::uint32_t n;
    std::memcpy(&n, m_val.b, sizeof n);
    return n;
}

bool operator==(const variant_t& a, const variant_t& b) noexcept
{
    // Tags must match exactly: a VT_STR and a VT_STR_REF with the same text are unequal, as are
    // VT_I32 5 and VT_I64 5.
    if (a.m_tag != b.m_tag)
        return false;
    switch (a.m_tag) {
    case VT_EMPTY:
        return true;
    case VT_STR:
    case VT_STR_REF:
        // A null string equals only another null string.
        if (!a.m_val.cs || !b.m_val.cs)
            return a.m_val.cs == b.m_val.cs;
        return std::strcmp(a.m_val.cs, b.m_val.cs) == 0;
    case VT_WSTR:
    case VT_WSTR_REF:
        if (!a.m_val.cw || !b.m_val.cw)
            return a.m_val.cw == b.m_val.cw;
        return std::wcscmp(a.m_val.cw, b.m_val.cw) == 0;
    case VT_BYTES:
        return a.byteCount() == b.byteCount() &&
               (a.byteCount() == 0 || std::memcmp(a.bytes(), b.bytes(), a.byteCount()) == 0);
    case VT_FLOAT:
    case VT_DOUBLE:
        // Compared as doubles, so NaN is unequal to itself and 0.0 equals -0.0.
        return a.m_val.d == b.m_val.d;
    default:
        // Integers, booleans and characters compare the whole raw field, which construction fills
        // sign- or zero-extended.
        return a.m_val.u == b.m_val.u;
    }
}

} // namespace olmix2
