// The stored sums packed into blobs: the result writer packs the sums of every metric at a place
// (an instruction, a source line, a binary) into one run of entries, and the places of a block of
// instructions or lines into one blob, so a query reads one row per block instead of one per
// place and metric. The engine unpacks them; nothing else should need the layout.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace tnb_1_18::packed {

// One entry per metric, ascending by metric id, each kEntryBytes long: the metric id (8 bytes),
// the kind (1 byte: kInteger or kReal), the sum (8 bytes: a 64-bit integer or an IEEE double).
// Numbers are little-endian whatever machine wrote them.
inline constexpr std::size_t kEntryBytes = 17;
inline constexpr unsigned char kInteger = 1;
inline constexpr unsigned char kReal = 2;

struct Entry {
    std::int64_t metricId = 0;
    unsigned char kind = 0;
    // Both forms of the sum whatever its kind.
    std::int64_t integer = 0;
    double real = 0;
};

inline void putUint64(std::string& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

inline std::uint64_t getUint64(const unsigned char* bytes)
{
    std::uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, bytes, sizeof value);
    } else {
        for (int i = 7; i >= 0; --i)
            value = value << 8 | bytes[i];
    }
    return value;
}

inline void append(std::string& out, const Entry& entry)
{
    putUint64(out, static_cast<std::uint64_t>(entry.metricId));
    out.push_back(static_cast<char>(entry.kind));
    std::uint64_t bits = static_cast<std::uint64_t>(entry.integer);
    if (entry.kind == kReal)
        std::memcpy(&bits, &entry.real, sizeof bits);
    putUint64(out, bits);
}

// The metric id of entry i alone.
inline std::int64_t metricIdAt(const unsigned char* blob, std::size_t i)
{
    return static_cast<std::int64_t>(getUint64(blob + i * kEntryBytes));
}

// Entry i of a blob of size / kEntryBytes entries; false when the entry is not well formed.
inline bool read(const unsigned char* blob, std::size_t i, Entry& entry)
{
    const unsigned char* at = blob + i * kEntryBytes;
    entry.metricId = static_cast<std::int64_t>(getUint64(at));
    entry.kind = at[8];
    const std::uint64_t bits = getUint64(at + 9);
    if (entry.kind == kInteger) {
        entry.integer = static_cast<std::int64_t>(bits);
        entry.real = static_cast<double>(entry.integer);
    } else if (entry.kind == kReal) {
        std::memcpy(&entry.real, &bits, sizeof bits);
        // The integer form, for a column that sums integers: cut towards zero and kept in range.
        constexpr double kLimit = 9223372036854775807.0;
        entry.integer = !(entry.real == entry.real) ? 0
                        : entry.real >= kLimit      ? INT64_MAX
                        : entry.real <= -kLimit     ? INT64_MIN
                                                    : static_cast<std::int64_t>(entry.real);
    } else {
        return false;
    }
    return true;
}

// A block of places: one record per place, ascending by key (an address or a line number), each
// the key (8 bytes), its number of entries (2 bytes) and those entries as above; then, from format
// version 4 on (schema.h), the block's number of places (8 bytes), so a block cut where a place
// ends is not taken for a shorter whole one.
inline constexpr std::size_t kPlaceHeaderBytes = 10;
inline constexpr std::size_t kMostEntriesPerPlace = 0xFFFF;
inline constexpr std::size_t kBlockEndBytes = 8;

inline void appendPlace(std::string& out, std::uint64_t key, std::size_t entries)
{
    putUint64(out, key);
    out.push_back(static_cast<char>(entries & 0xFF));
    out.push_back(static_cast<char>(entries >> 8 & 0xFF));
}

// Ends a block of that many places.
inline void appendBlockEnd(std::string& out, std::size_t places)
{
    putUint64(out, places);
}

// Walks the places of a block blob, one that ends with its number of places unless counted is
// false (the blocks of older files). next() answers false at the end, and also on a record that
// runs past the blob, a key that does not ascend or, at the end, a number of places the block's
// end does not give: damaged() tells the two apart.
class PlaceReader {
public:
    PlaceReader(const unsigned char* blob, std::size_t size, bool counted = true)
        : m_at(blob), m_end(blob + size), m_counted(counted)
    {
        if (!counted)
            return;
        if (size < kBlockEndBytes) {
            fail();
        } else {
            m_end -= kBlockEndBytes;
            m_stated = getUint64(m_end);
        }
    }

    bool next(std::uint64_t& key, const unsigned char*& entries, std::size_t& count)
    {
        if (m_at == m_end)
            return m_counted && m_places != m_stated ? fail() : false;
        if (static_cast<std::size_t>(m_end - m_at) < kPlaceHeaderBytes)
            return fail();
        key = getUint64(m_at);
        count = static_cast<std::size_t>(m_at[8]) | static_cast<std::size_t>(m_at[9]) << 8;
        entries = m_at + kPlaceHeaderBytes;
        if (static_cast<std::size_t>(m_end - entries) / kEntryBytes < count || (m_places != 0 && key <= m_last))
            return fail();
        m_at = entries + count * kEntryBytes;
        m_last = key;
        ++m_places;
        return true;
    }

    bool damaged() const { return m_damaged; }

private:
    bool fail()
    {
        m_damaged = true;
        m_at = m_end;
        return false;
    }

    const unsigned char* m_at;
    const unsigned char* m_end;
    const bool m_counted;
    std::uint64_t m_stated = 0; // the places the block's end gives
    std::uint64_t m_places = 0; // the places walked
    std::uint64_t m_last = 0;
    bool m_damaged = false;
};

} // namespace tnb_1_18::packed
