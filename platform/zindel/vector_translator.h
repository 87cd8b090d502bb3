// The translator of a sort: a table from the old row index to the new one. CColumnSortingImp
// fills it and makes it current while it announces a new row order.
#pragma once

#include <vector>

#include "zindel/index_translator.h"

namespace zindelfrw_61 {

class CVectorTranslator : public IIndexTranslator {
public:
    bool IsValid() const override { return true; }
    // table[index] for 0 <= index < size; any other index unchanged. removed is never written.
    int TranslateIndex(int index, bool* removed = nullptr) const override;

    std::vector<int>& GetTable() { return m_table; }
    const std::vector<int>& GetTable() const { return m_table; }

private:
    std::vector<int> m_table;
};

} // namespace zindelfrw_61
