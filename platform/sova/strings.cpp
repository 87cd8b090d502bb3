/*
 * Converts between wide text and UTF-8, and checks UTF-8, code point by code point. decodeSequence
 * is shared by utf8_to_utf16 and is_valid_utf8, so the checker accepts exactly the text the
 * conversion keeps without replacing any byte. appendUtf8 encodes each code point that
 * utf16_to_utf8 finds.
 */
#include "sova/strings.h"

#include <cstdint>
#include <cstring>

namespace SOVA_2_9::strings {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c)
{
    // Lone surrogates and values above U+10FFFF cannot be encoded, so they become U+FFFD, three
    // bytes.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // Example: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

std::string utf16_to_utf8(std::wstring_view text)
{
    std::string out;
    // Each input unit yields at least one byte, so the input length is a lower bound for the
    // output.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A negative wchar_t ends up above U+10FFFF here and is replaced.
        char32_t c = static_cast<char32_t>(static_cast<std::uint32_t>(text[i]));
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            const char32_t low = static_cast<char32_t>(static_cast<std::uint32_t>(text[i + 1]));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600; a
                // high surrogate with no low one after it is passed on alone and replaced.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        appendUtf8(out, c);
    }
    return out;
}

namespace {

// The code point of the multi-byte sequence that starts at p[i] (a byte of 0x80 or more) in c, and
// its length; 0 when the bytes there are not a whole, shortest, valid sequence.
std::size_t decodeSequence(const unsigned char* p, std::size_t n, std::size_t i, char32_t& c)
{
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx give lengths 2, 3 and 4; a stray continuation
    // byte, or 0xF8 and above, leaves len at 0.
    const unsigned char b = p[i];
    std::size_t len = 0;
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
        len = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, c = b & 0x07, min = 0x10000;
    }
    if (len == 0 || i + len > n)
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i + k] & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

std::wstring utf8_to_utf16(std::string_view text)
{
    std::wstring out;
    // No input byte gives more than one output unit, so the byte count bounds the output.
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        char32_t c = 0;
        if (const std::size_t len = decodeSequence(p, n, i, c)) {
            // A whole code point fits in one wchar_t, so no surrogate pairs are produced.
            out.push_back(static_cast<wchar_t>(c));
            i += len;
        } else {
            // One replacement per offending byte; resynchronise on the next byte.
            out.push_back(static_cast<wchar_t>(kReplacement));
            // Example: E2 82 followed by 'A' gives U+FFFD, U+FFFD, 'A'. E2 fails when it meets
            // 'A', and 82 is then a stray continuation byte.
            ++i;
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight bytes at a time while they are all ASCII, the bulk of most texts.
        std::uint64_t eight = 0;
        // memcpy reads the eight bytes without any alignment need; the mask holds each byte's high
        // bit, so a single non-ASCII byte stops the run.
        while (i + sizeof eight <= n) {
            std::memcpy(&eight, p + i, sizeof eight);
            if (eight & 0x8080808080808080u)
                break;
            i += sizeof eight;
        }
        // Needed because the run can consume the whole text; when fewer than eight bytes remain,
        // they go through the byte-by-byte path below.
        if (i == n)
            break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t len = decodeSequence(p, n, i, c);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

} // namespace SOVA_2_9::strings
