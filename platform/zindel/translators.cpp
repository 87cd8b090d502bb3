/*
 * Maps a row index from before a change to after it. An insert or removal after m_position shifts
 * the later rows, and a sort looks the index up in its table.
 */
#include "zindel/add_remove_translator.h"
#include "zindel/vector_translator.h"

namespace zindelfrw_61 {

int CAddRemoveTranslator::TranslateIndex(int index, bool* removed) const
{
    if (index < 0 || index <= m_position || m_count == 0)
        return index;
    if (m_count > 0)
        return index + m_count;
    // Rows m_position + 1 .. m_position - m_count went away.
    const long long lastRemoved = static_cast<long long>(m_position) - m_count;
    // With m_position 5 and m_count -3, index 7 gives 5 and sets removed, while index 10 gives 7.
    if (index <= lastRemoved) {
        if (removed)
            *removed = true;
        return m_position;
    }
    return index + m_count;
}

int CVectorTranslator::TranslateIndex(int index, bool* /*removed*/) const
{
    if (index < 0 || index >= int(m_table.size()))
        return index;
    return m_table[std::size_t(index)];
}

} // namespace zindelfrw_61
