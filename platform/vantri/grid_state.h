// A saved grid arrangement: the column tree the user left the grid with. The configuration loads
// it from the viewpoint's state storage (the bag under "state") and prefers it to the viewpoint's
// own layout when it holds any column.
//
// Bag format: "columns" holds the tree as text (ColumnHierarchy::toText), "version" the integer 1.
#pragma once

#include "olmix/variant_bag.h"
#include "vantri/column_hierarchy.h"

namespace vantri_1_4 {

class GridState {
public:
    // False (and no column) for a bag without a readable tree; an empty bag is no state at all.
    bool load(const olmix2::variant_bag_t& bag);
    void save(olmix2::variant_bag_t& bag) const;

    const ColumnHierarchy& getColumnHierarchy() const { return m_columns; }
    void setColumnHierarchy(const ColumnHierarchy& columns) { m_columns = columns; }

private:
    ColumnHierarchy m_columns;
};

} // namespace vantri_1_4
