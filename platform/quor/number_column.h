// The numbers of a field of a record set that the provider made, read without a call through the
// field and a look-up in its table for every record: for the views' passes over whole columns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "olmix/variant.h"
#include "quor/record_set.h"

namespace quor4_2 {

class NumberColumn {
public:
    // Reads the field's numbers from now on, for as long as the field lives; false, reading
    // nothing, where the field is not a column of numbers that the provider made (a field of
    // text, of variants, of another record set): read its getValue then.
    bool attach(const IField* field);
    bool attached() const { return m_kind != NONE; }

    // What the field's getValue(record) answers: the number, or the empty value where the record
    // has none or is past the last.
    olmix2::variant_t value(std::size_t record) const
    {
        if (m_rows) {
            if (record >= m_rowCount || m_rows[record] == kNoRow)
                return olmix2::variant_t();
            record = m_rows[record];
        }
        if (record >= m_count || (m_present && (record >= m_presentCount || !m_present[record])))
            return olmix2::variant_t();
        return m_kind == INTEGERS ? olmix2::variant_t(m_integers[record]) : olmix2::variant_t(m_reals[record]);
    }

private:
    static constexpr std::uint32_t kNoRow = UINT32_MAX;
    enum Kind { NONE, INTEGERS, REALS } m_kind = NONE;
    const std::uint64_t* m_integers = nullptr;
    const double* m_reals = nullptr;
    std::size_t m_count = 0;
    // Null when every record has a value.
    const unsigned char* m_present = nullptr;
    std::size_t m_presentCount = 0;
    // A column borrowed through a link: record r reads row m_rows[r] of the source (none where
    // that is kNoRow); null for a column of the field's own table.
    const std::uint32_t* m_rows = nullptr;
    std::size_t m_rowCount = 0;
};

} // namespace quor4_2
