// The column tree of a tabular grid: metric columns grouped under their parent metrics, and the
// view's own columns. The configuration gets one from the viewpoint parser or the saved grid
// state, the grid models install it and read captions, names, types and per-column totals from it.
// Column names follow the provider's naming rule (quor/field_naming.h): a column's own name holds
// its designations ("CPUTime:%SelfTime" on a top-level metric column, "SpinTime:Result 2" on a
// result column), its plain internal name is the full name record-set fields are matched with.
// A value: copies are independent. Not locked; one thread uses a copy at a time.
#pragma once

#include <string>
#include <vector>

#include "olmix/variant.h"

namespace zindelgrid_61 {
class CHeaderVisModel;
class IHeaderVisItem;
} // namespace zindelgrid_61

namespace vantri_1_4 {

struct Column {
    enum col_add_status_t { ADD_NEW = 0, ADD_EXISTING = 1 };

    // Kind flags: a self-time column (its name carries ":%SelfTime"), a column the models drop,
    // a column of the first or second result in difference mode, a column without bar legend.
    enum kind_t {
        KIND_SELF_TIME = 1,
        KIND_DROPPED = 2,
        KIND_FIRST_RESULT = 16,
        KIND_SECOND_RESULT = 32,
        KIND_NO_LEGEND = 64
    };

    bool operator==(const Column&) const = default;

    std::wstring m_caption;
    std::wstring m_name;  // the column's own name with its designations; the views find their columns by it
    int m_headerType = 0; // the engine header type (quor4_2::field_type_t)
    std::wstring m_format;
    int m_kind = 0;
    // Written by the models.
    olmix2::variant_t m_total;
    olmix2::variant_t m_greatest;
    olmix2::variant_t m_least;
    olmix2::variant_t m_selectionTotal;

    // Kept by the tree.
    std::wstring m_plainName;
    int m_parent = -1;
    bool m_visible = true;
    bool m_removed = false;
    // Shown as one column with its children folded into it (header kind 2).
    bool m_folded = false;
    // Place among its siblings: children are listed by it (then by index), so a header drag can
    // reorder them without changing any column index. prepareIndices renumbers it.
    int m_order = 0;
};

class ColumnHierarchy {
public:
    enum column_type_t { CT_ATTRIBUTE = 0, CT_TIME = 1, CT_COUNT = 2, CT_QUANTITY = 3, CT_OTHER = 4 };

    // Time and count metrics (and real quantities) are column types 1-3, whose fields the models
    // extend by ":%SelfTime"; the views' own text and number columns are type 0.
    static column_type_t tarnHeaderTypeToColumnType(int headerType);

    bool operator==(const ColumnHierarchy&) const = default;

    int getColumnCount() const { return int(m_columns.size()); }
    // Null for an index outside the tree.
    Column* get(int index);
    const Column* get(int index) const;
    column_type_t getColumnType(int index) const;
    std::wstring getColumnCaption(int index) const;
    // The own name without designations: the metric's internal name, for display names and
    // colours.
    std::wstring getInternalName(int index) const;
    // The full name that record-set fields and DOI keys are matched with.
    std::wstring getPlainInternalName(int index) const;
    int getParent(int index) const;
    bool hasChildren(int index) const;
    std::vector<int> getNextLevelChildren(int index) const;
    // Every descendant in tree order.
    std::vector<int> getAllChildren(int index) const;
    // The leaves under the column, in tree order; a leaf is its own bottom level.
    std::vector<int> getBottomLevelChildren(int index) const;
    std::vector<int> getTopLevelColumns() const;
    // The first column of that plain internal name, or -1.
    int findColumn(const std::wstring& plainName) const;

    // Adds a column path, top level first: existing columns of the same name on the way are
    // reused, missing ones made with the caption, format and kind of their level. A new top-level
    // column goes before the top-level column that holds position, at the end past the last one.
    // plainName names the bottom column in full (empty: the level names joined with ":"); the
    // columns made on the way are named by their joined level names. The new columns are
    // appended to the index order until prepareIndices. Answers the bottom column's index, or -1
    // for lists of unequal length or an empty path.
    int insertColumn(int position, const std::vector<std::wstring>& captions, const std::vector<std::wstring>& names,
                     int headerType, const std::vector<std::wstring>& formats, Column::col_add_status_t status,
                     const std::wstring& plainName, bool visible, const std::vector<int>& kinds);
    // Marks the column and its descendants removed; indexes stay valid until prepareIndices.
    bool removeColumn(int index, bool keepChildren = false, bool reindex = false);
    // Indexes the columns afresh in tree order, without the removed ones.
    void prepareIndices(bool keepRemoved = false);

    // True when it changed something.
    bool setVisibility(int index, bool shown);
    bool isVisible(int index) const;
    // Folding applies to columns with children; true when it changed something.
    bool setFolded(int index, bool folded);
    bool isFolded(int index) const;

    // The grid's header tree from the columns: the root's children are replaced by one item per
    // visible top-level column in order, each holding items for its visible children in order,
    // recursively. A column with visible children is a group (kind 1), or kind 2 when folded (its
    // children's items are kept under it); any other column is kind 0.
    void fillToDataModel(zindelgrid_61::CHeaderVisModel& root) const;
    // Reads a header tree back (after the user dragged or folded columns): the order of the
    // items among their siblings becomes the columns' order (columns missing from the tree keep
    // their places), kinds 1 and 2 set the folded state, and a column missing under a parent that
    // is in the tree (or at the top) becomes hidden while every column in the tree becomes
    // visible. Items naming no column of this tree, a column twice, or a column under another
    // parent than its own are ignored. Column indexes never change. Null does nothing.
    void fillFromDataModel(const zindelgrid_61::IHeaderVisItem* root);
    void clear()
    {
        m_columns.clear();
        m_topOrder.clear();
    }
    bool empty() const { return m_columns.empty(); }

    // One line per column; fromText answers false (and an empty tree) on any malformed line.
    std::wstring toText() const;
    static bool fromText(const std::wstring& text, ColumnHierarchy& out);

private:
    bool valid(int index) const { return index >= 0 && index < int(m_columns.size()); }
    template <class Node> void addHeaderItem(Node& parent, int index) const;
    void readHeaderLevel(const zindelgrid_61::IHeaderVisItem& node, int parent, std::vector<bool>& seen);
    int findChild(int parent, const std::wstring& name) const;
    void collect(int index, std::vector<int>& out) const;

    std::vector<Column> m_columns;
    std::vector<int> m_topOrder; // top-level columns in their order
};

} // namespace vantri_1_4
