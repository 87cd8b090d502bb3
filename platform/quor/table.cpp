/*
 * Gives the provider's record sets over shared, immutable tables: a record set hands out fields
 * that each keep the table alive and read one column through Table::value, which follows a
 * borrowed column's link to its source table. makeRecordSet wraps a finished table and tableOf
 * gets it back, so the provider's own code can skip the cell-by-cell interface.
 * NumberColumn::attach and readTextStart take the same field route but reach the column storage
 * directly. A column's key index is built once on first demand under a lock, then read without
 * one.
 */
#include "quor/table.h"

#include "quor/number_column.h"
#include "quor/text_prefix.h"

#include <string_view>

#include "sova/strings.h"

namespace quor4_2::detail {
namespace {

// A field holds its own reference to the table, so it stays readable after the record set that
// made it is released.
class TableField : public olmix2::ref_counter_t<IField> {
public:
    TableField(std::shared_ptr<const Table> table, std::size_t column)
        : m_table(std::move(table)), m_column(column),
          m_properties(fieldProperties(m_table->columns[column].name, m_table->columns[column].type))
    {
    }

    const olmix2::variant_bag_t& getProperties() const override { return m_properties; }

    // Goes through the table, not the column, so a borrowed column yields its source's value.
    olmix2::variant_t getValue(std::size_t record) const override { return m_table->value(m_column, record); }

    const Table& table() const { return *m_table; }
    std::size_t column() const { return m_column; }

private:
    std::shared_ptr<const Table> m_table;
    std::size_t m_column;
    olmix2::variant_bag_t m_properties;
};

class TableRecordSet : public olmix2::ref_counter_t<IRecordSet> {
public:
    explicit TableRecordSet(std::shared_ptr<const Table> table) : m_table(std::move(table)) {}

    std::size_t getFieldCount() const override { return m_table->columns.size(); }
    // Makes a new field object on each call; an index at or past the column count gives null.
    olmix2::sptr_t<IField> getField(std::size_t index) const override
    {
        if (index >= m_table->columns.size())
            return nullptr;
        return olmix2::sptr_t<IField>(new TableField(m_table, index));
    }
    std::size_t getRecordCount() const override { return m_table->recordCount; }

    const std::shared_ptr<const Table>& table() const { return m_table; }

private:
    std::shared_ptr<const Table> m_table;
};

} // namespace

std::string_view Column::recordText(std::size_t record) const
{
    // Record 0 starts at byte 0, every later record where the one before it ends: with textEnds
    // {3, 5}, record 1 is bytes [3, 5).
    const std::size_t begin = record == 0 ? 0 : textEnds[record - 1];
    return text().substr(begin, textEnds[record] - begin);
}

olmix2::variant_t Column::otherValue(std::size_t record) const
{
    if (storage == ST_TEXT) {
        // Records past the stored texts read as empty, matching value() for numbers.
        if (record >= textEnds.size())
            return olmix2::variant_t();
        return olmix2::variant_t(SOVA_2_9::strings::utf8_to_utf16(recordText(record)));
    }
    // A values vector shorter than the record count, even an empty one, leaves the missing records
    // empty.
    return record < values.size() ? values[record] : olmix2::variant_t();
}

const KeyIndex* Column::keyIndex() const
{
    // Fast path: once the index is published, later calls read it with no lock; acquire pairs with
    // the release store below.
    if (const KeyIndex* index = m_keyIndex.ready.load(std::memory_order_acquire))
        return index;
    // Refused before taking the lock, so an oversized column never builds an index.
    if (integers.size() >= UINT32_MAX)
        return nullptr;
    std::lock_guard lock(m_keyIndex.mutex);
    // Checked again under the lock: two threads may both miss the fast path, and only the first
    // builds.
    if (!m_keyIndex.built)
        m_keyIndex.built = std::make_unique<KeyIndex>(integers.data(), integers.size());
    m_keyIndex.ready.store(m_keyIndex.built.get(), std::memory_order_release);
    return m_keyIndex.built.get();
}

olmix2::sptr_t<IRecordSet> makeRecordSet(std::shared_ptr<const Table> table)
{
    return olmix2::sptr_t<IRecordSet>(new TableRecordSet(std::move(table)));
}

// dynamic_cast gives null for a null pointer and for any record set not made by makeRecordSet.
std::shared_ptr<const Table> tableOf(const IRecordSet* records)
{
    const auto* own = dynamic_cast<const TableRecordSet*>(records);
    return own ? own->table() : nullptr;
}

olmix2::variant_bag_t fieldProperties(const std::wstring& name, field_type_t type)
{
    olmix2::variant_bag_t bag;
    bag.put(kFieldNameProperty, olmix2::variant_t(name));
    // The type goes in as a 32-bit integer.
    bag.put(kFieldTypeProperty, olmix2::variant_t(std::int32_t(type)));
    return bag;
}

} // namespace quor4_2::detail

namespace quor4_2 {

bool NumberColumn::attach(const IField* field)
{
    *this = NumberColumn();
    const auto* own = dynamic_cast<const detail::TableField*>(field);
    if (!own)
        return false;
    const detail::Table* table = &own->table();
    const detail::Column* column = &table->columns[own->column()];
    // Follows one link: the numbers come from the source column, with m_rows mapping this table's
    // records to source rows.
    if (column->link >= 0) {
        const detail::Table::Link& link = table->links[std::size_t(column->link)];
        column = &link.source->columns[column->sourceColumn];
        // A column borrowed from a column that is borrowed in turn is read through its field.
        if (column->link >= 0)
            return false;
        static_assert(kNoRow == detail::Table::kNoRow);
        m_rows = link.rows.data();
        m_rowCount = link.rows.size();
    }
    if (column->storage == detail::ST_INTEGERS) {
        m_kind = INTEGERS;
        m_integers = column->integers.data();
        m_count = column->integers.size();
    } else if (column->storage == detail::ST_REALS) {
        m_kind = REALS;
        m_reals = column->reals.data();
        m_count = column->reals.size();
    } else {
        *this = NumberColumn();
        return false;
    }
    if (!column->present.empty()) {
        m_present = column->present.data();
        m_presentCount = column->present.size();
    }
    return true;
}

bool readTextStart(const IField* field, std::size_t record, std::size_t maxChars, std::wstring& text)
{
    const auto* own = dynamic_cast<const detail::TableField*>(field);
    if (!own)
        return false;
    const detail::Column& column = own->table().columns[own->column()];
    // Borrowed and non-text columns answer false; the caller reads them through the field instead.
    if (column.link >= 0 || column.storage != detail::ST_TEXT)
        return false;
    text.clear();
    // Past the last record the answer is true with empty text.
    if (record >= column.textEnds.size())
        return true;
    const std::string_view utf8 = column.recordText(record);
    // Every step takes one byte and at most three continuation bytes (10xxxxxx) after it, which
    // the conversion turns into at least one character. The cut therefore falls before a byte
    // that starts a sequence, or after four bytes no sequence spans: the bytes before it convert
    // to exactly the characters that the whole text's conversion starts with.
    std::size_t end = 0;
    // For "é!" (bytes C3 A9 21) and maxChars 1: last is 3, end moves to 1, then past the
    // continuation A9 to 2, so the cut keeps just "é".
    for (std::size_t steps = 0; end < utf8.size() && steps < maxChars; ++steps) {
        const std::size_t last = std::min(utf8.size(), end + 4);
        ++end;
        while (end < last && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            ++end;
    }
    text = SOVA_2_9::strings::utf8_to_utf16(utf8.substr(0, end));
    return true;
}

} // namespace quor4_2
