// The translator of an expansion or collapse: |count| rows were inserted (count > 0) or removed
// (count < 0) just after the row at position. CBaseHierarchicalModel makes it current while it
// announces the change; position and count are 0 outside an announcement.
#pragma once

#include "zindel/index_translator.h"

namespace zindelfrw_61 {

class CAddRemoveTranslator : public IIndexTranslator {
public:
    bool IsValid() const override { return true; }
    // Rows up to position stay; rows after it move by count. A row inside a removed block is
    // reported removed and maps to position (the row that kept its children's place). Negative
    // indexes are answered unchanged.
    int TranslateIndex(int index, bool* removed = nullptr) const override;

    void Set(int position, int count)
    {
        m_position = position;
        m_count = count;
    }
    int GetPosition() const { return m_position; }
    int GetCount() const { return m_count; }

private:
    int m_position = 0;
    int m_count = 0;
};

} // namespace zindelfrw_61
