/*
 * Inserts a view's text and number columns into a column hierarchy, finds their indexes by name,
 * and turns a column's caption key into a catalog message.
 */
#include "model/view_columns.h"

#include "core/messages.h"
#include "quor/field_naming.h"

namespace brisel_2_9 {

namespace {

void appendColumn(vantri_1_4::ColumnHierarchy& columns, int position, const std::wstring& key, int headerType)
{
    // Name and caption are both the key, so viewColumnCaption later looks the key itself up in the
    // catalog.
    columns.insertColumn(position, {key}, {key}, headerType, {std::wstring()}, vantri_1_4::Column::ADD_NEW,
                         std::wstring(), true, {0});
}

} // namespace

void addViewColumnPair(vantri_1_4::ColumnHierarchy& columns, const std::wstring& textKey, const std::wstring& numberKey,
                       int& textColumn, int& numberColumn)
{
    appendColumn(columns, columns.getColumnCount(), textKey, quor4_2::FT_TEXT);
    // One past the end: the number column goes last, after the text column.
    appendColumn(columns, columns.getColumnCount() + 1, numberKey, quor4_2::FT_INTEGER);
    // Indexes are renumbered before the search, so the loop below reads the new positions rather
    // than those given to insertColumn.
    columns.prepareIndices(false);

    textColumn = -1;
    numberColumn = -1;
    for (int c = 0; c < columns.getColumnCount(); ++c) {
        const vantri_1_4::Column* record = columns.get(c);
        // A null record is skipped; a key borne by no other column keeps -1.
        if (!record)
            continue;
        if (record->m_name == numberKey)
            numberColumn = c;
        if (record->m_name == textKey)
            textColumn = c;
    }
}

std::wstring viewColumnCaption(const vantri_1_4::ColumnHierarchy& columns, int column)
{
    return getMessage(columns.getColumnCaption(column));
}

} // namespace brisel_2_9
