// The records of the kit's hierarchical row models: the item tree (HierarchyNode) and the visible
// rows (HierarchyRowEntry), the expanded part of the tree in pre-order. Nodes are owned by the
// model that made them and never move in memory once made, so a row entry may point at one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zindelfrw_61 {

enum RowState : std::int32_t { ROW_COLLAPSED = 0, ROW_EXPANDED = 1, ROW_LEAF = 2 };

struct HierarchyNode {
    // The derived model's handle of the item (the tabular models: the data row).
    int item = 0;
    // The item's children are shown.
    bool expanded = false;
    // The item has or may have children; false for a leaf, cleared when filling finds none.
    bool hasChildren = false;
    // Null for the root.
    HierarchyNode* parent = nullptr;
    std::vector<HierarchyNode*> children; // owned by the model, as the node itself

    // The number of ancestors: 0 for the root, 1 for a child of the root.
    int depth() const
    {
        int d = 0;
        for (const HierarchyNode* p = parent; p; p = p->parent)
            ++d;
        return d;
    }
};

struct HierarchyRowEntry {
    RowState state = ROW_LEAF;
    // Depth of the row's item less one: 0 for a child of the root.
    std::int16_t level = 0;
    // The row's node (the base layer treats it as an untyped item handle); owned by the tree.
    void* node = nullptr;
};

} // namespace zindelfrw_61
