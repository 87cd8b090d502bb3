/*
 * Keeps a tree of grid columns in a flat vector, where each column names its parent by index and
 * carries a removed flag and a sibling place (m_order). A separate list, m_topOrder, orders the
 * top-level columns. Lookups and child lists skip removed columns, but those stay in the vector,
 * and indices stay stable, until prepareIndices rebuilds the vector in tree order and renumbers
 * every index. insertColumn grows the tree path by path. fillToDataModel and fillFromDataModel
 * copy visibility, folding and order to and from a header model, and toText and fromText write and
 * read the tree as tab-separated lines.
 */
#include "vantri/column_hierarchy.h"

#include <algorithm>
#include <sstream>

#include "quor/field_naming.h"
#include "zindel/c_header_vis_model.h"

namespace vantri_1_4 {

namespace naming = quor4_2::naming;

// Text and integer fields count as attributes, and time and time-ratio fields both count as time;
// any header type not listed here gives CT_OTHER.
ColumnHierarchy::column_type_t ColumnHierarchy::tarnHeaderTypeToColumnType(int headerType)
{
    switch (headerType) {
    case quor4_2::FT_TEXT:
    case quor4_2::FT_INTEGER:
        return CT_ATTRIBUTE;
    case quor4_2::FT_TIME:
    case quor4_2::FT_TIME_RATIO:
        return CT_TIME;
    case quor4_2::FT_COUNT:
        return CT_COUNT;
    case quor4_2::FT_QUANTITY:
        return CT_QUANTITY;
    default:
        return CT_OTHER;
    }
}

Column* ColumnHierarchy::get(int index)
{
    // The pointer goes into m_columns, so it stops being usable once insertColumn grows the vector
    // or prepareIndices replaces it; removed columns are still returned.
    return valid(index) ? &m_columns[std::size_t(index)] : nullptr;
}

const Column* ColumnHierarchy::get(int index) const
{
    return valid(index) ? &m_columns[std::size_t(index)] : nullptr;
}

ColumnHierarchy::column_type_t ColumnHierarchy::getColumnType(int index) const
{
    return valid(index) ? tarnHeaderTypeToColumnType(m_columns[std::size_t(index)].m_headerType) : CT_OTHER;
}

std::wstring ColumnHierarchy::getColumnCaption(int index) const
{
    return valid(index) ? m_columns[std::size_t(index)].m_caption : std::wstring();
}

std::wstring ColumnHierarchy::getInternalName(int index) const
{
    if (!valid(index))
        return {};
    const Column& c = m_columns[std::size_t(index)];
    std::wstring name = c.m_name;
    // Each marker is stripped only when the matching kind bit is set, while the self-time part is
    // stripped whatever the kind.
    if (c.m_kind & Column::KIND_FIRST_RESULT)
        naming::eraseFirst(name, std::wstring(1, naming::kSeparator) + naming::kFirstResult);
    if (c.m_kind & Column::KIND_SECOND_RESULT)
        naming::eraseFirst(name, std::wstring(1, naming::kSeparator) + naming::kSecondResult);
    naming::eraseFirst(name, std::wstring(1, naming::kSeparator) + naming::kSelfTime);
    return name;
}

std::wstring ColumnHierarchy::getPlainInternalName(int index) const
{
    return valid(index) ? m_columns[std::size_t(index)].m_plainName : std::wstring();
}

int ColumnHierarchy::getParent(int index) const
{
    return valid(index) ? m_columns[std::size_t(index)].m_parent : -1;
}

bool ColumnHierarchy::hasChildren(int index) const
{
    // Only children not flagged removed count, so a column whose children were all removed reports
    // none.
    return !getNextLevelChildren(index).empty();
}

std::vector<int> ColumnHierarchy::getNextLevelChildren(int index) const
{
    std::vector<int> children;
    if (!valid(index))
        return children;
    // A full scan per call, since children are found only through their parent index.
    for (int i = 0; i < getColumnCount(); ++i)
        if (m_columns[std::size_t(i)].m_parent == index && !m_columns[std::size_t(i)].m_removed)
            children.push_back(i);
    // Siblings by their place, which a header drag may have changed; index order otherwise.
    std::stable_sort(children.begin(), children.end(), [this](int a, int b) {
        return m_columns[std::size_t(a)].m_order < m_columns[std::size_t(b)].m_order;
    });
    return children;
}

void ColumnHierarchy::collect(int index, std::vector<int>& out) const
{
    // Depth-first and pre-order: each child comes before its own descendants, and siblings come in
    // getNextLevelChildren order.
    for (int child : getNextLevelChildren(index)) {
        out.push_back(child);
        collect(child, out);
    }
}

std::vector<int> ColumnHierarchy::getAllChildren(int index) const
{
    std::vector<int> out;
    collect(index, out);
    return out;
}

std::vector<int> ColumnHierarchy::getBottomLevelChildren(int index) const
{
    std::vector<int> out;
    if (!valid(index) || m_columns[std::size_t(index)].m_removed)
        return out;
    // A leaf answers itself, so callers get at least one column for any live index.
    if (!hasChildren(index))
        return {index};
    for (int child : getAllChildren(index))
        if (!hasChildren(child))
            out.push_back(child);
    return out;
}

std::vector<int> ColumnHierarchy::getTopLevelColumns() const
{
    std::vector<int> out;
    // m_topOrder can still hold removed columns until prepareIndices runs, so they are filtered
    // here.
    for (int top : m_topOrder)
        if (valid(top) && !m_columns[std::size_t(top)].m_removed)
            out.push_back(top);
    return out;
}

int ColumnHierarchy::findColumn(const std::wstring& plainName) const
{
    for (int i = 0; i < getColumnCount(); ++i)
        if (!m_columns[std::size_t(i)].m_removed && m_columns[std::size_t(i)].m_plainName == plainName)
            return i;
    return -1;
}

int ColumnHierarchy::findChild(int parent, const std::wstring& name) const
{
    // Children are matched by their level name (m_name), not by the plain name; a negative parent
    // searches the top level.
    if (parent < 0) {
        for (int top : getTopLevelColumns())
            if (m_columns[std::size_t(top)].m_name == name)
                return top;
        return -1;
    }
    for (int child : getNextLevelChildren(parent))
        if (m_columns[std::size_t(child)].m_name == name)
            return child;
    return -1;
}

int ColumnHierarchy::insertColumn(int position, const std::vector<std::wstring>& captions,
                                  const std::vector<std::wstring>& names, int headerType,
                                  const std::vector<std::wstring>& formats, Column::col_add_status_t /*status*/,
                                  const std::wstring& plainName, bool visible, const std::vector<int>& kinds)
{
    // Every per-level list must have one entry per level; otherwise nothing is inserted and -1 is
    // returned.
    if (names.empty() || captions.size() != names.size() || formats.size() != names.size() ||
        kinds.size() != names.size())
        return -1;
    int parent = -1;
    std::vector<std::wstring> joined;
    for (std::size_t level = 0; level < names.size(); ++level) {
        joined.push_back(names[level]);
        const bool bottom = level + 1 == names.size();
        // An existing column with this name is reused, so inserting A/B and then A/C creates A
        // once, with B and C under it. Its caption, format and visibility are left as they were.
        const int existing = findChild(parent, names[level]);
        if (existing >= 0) {
            parent = existing;
            continue;
        }
        Column column;
        column.m_caption = captions[level];
        column.m_name = names[level];
        column.m_headerType = headerType;
        column.m_format = formats[level];
        column.m_kind = kinds[level];
        // Only the bottom level takes the given plain name. Upper levels, and a bottom level with
        // an empty plain name, get the joined names of the levels so far.
        column.m_plainName = bottom && !plainName.empty() ? plainName : naming::join(joined);
        column.m_parent = parent;
        column.m_visible = visible;
        // A new column's place equals its index, which puts it after its existing siblings;
        // position affects only top-level columns.
        column.m_order = getColumnCount();
        m_columns.push_back(column);
        const int index = getColumnCount() - 1;
        if (parent < 0) {
            // Before the top-level column that holds position, else at the end.
            auto at = m_topOrder.end();
            // position must name an existing column. Its top-level ancestor is found, so position
            // 5, whose parent 2 is top-level, inserts the new column before 2.
            if (position >= 0 && position < index) {
                int top = position;
                while (getParent(top) >= 0)
                    top = getParent(top);
                at = std::find(m_topOrder.begin(), m_topOrder.end(), top);
            }
            m_topOrder.insert(at, index);
        }
        parent = index;
    }
    // This is the bottom column's index, whether it was just created or already existed.
    return parent;
}

bool ColumnHierarchy::removeColumn(int index, bool keepChildren, bool reindex)
{
    // A column already removed gives false, so it is never removed twice.
    if (!valid(index) || m_columns[std::size_t(index)].m_removed)
        return false;
    if (!keepChildren)
        for (int child : getAllChildren(index))
            m_columns[std::size_t(child)].m_removed = true;
    m_columns[std::size_t(index)].m_removed = true;
    // Without reindex, indices held elsewhere stay valid and the column only becomes invisible to
    // lookups; with reindex, every index can change.
    if (reindex)
        prepareIndices(false);
    return true;
}

void ColumnHierarchy::prepareIndices(bool keepRemoved)
{
    std::vector<int> order;
    // Each kept top-level column is followed by its subtree in pre-order. Removed children and
    // everything under them are left out, so they drop from the vector.
    for (int top : m_topOrder) {
        if (!valid(top) || (m_columns[std::size_t(top)].m_removed && !keepRemoved))
            continue;
        order.push_back(top);
        for (int child : getAllChildren(top))
            order.push_back(child);
    }
    std::vector<int> newIndex(m_columns.size(), -1);
    // Dropped columns keep -1. With tops [2, 0] and column 1 under 0, the order is [2, 0, 1], so
    // 2→0, 0→1, 1→2, and column 1's parent becomes 1.
    for (std::size_t i = 0; i < order.size(); ++i)
        newIndex[std::size_t(order[i])] = int(i);
    std::vector<Column> columns;
    columns.reserve(order.size());
    std::vector<int> tops;
    for (int old : order) {
        Column c = m_columns[std::size_t(old)];
        c.m_parent = c.m_parent >= 0 ? newIndex[std::size_t(c.m_parent)] : -1;
        // Places are reset to the new positions, which keeps the sibling order just used.
        c.m_order = int(columns.size());
        if (c.m_parent < 0)
            tops.push_back(int(columns.size()));
        columns.push_back(std::move(c));
    }
    m_columns = std::move(columns);
    m_topOrder = std::move(tops);
}

bool ColumnHierarchy::setVisibility(int index, bool shown)
{
    // Returns true only on a real change; children keep their own flags.
    if (!valid(index) || m_columns[std::size_t(index)].m_visible == shown)
        return false;
    m_columns[std::size_t(index)].m_visible = shown;
    return true;
}

bool ColumnHierarchy::isVisible(int index) const
{
    return valid(index) && m_columns[std::size_t(index)].m_visible;
}

bool ColumnHierarchy::setFolded(int index, bool folded)
{
    // Only a column with live children can be folded, and setting the state it already has gives
    // false.
    if (!valid(index) || !hasChildren(index) || m_columns[std::size_t(index)].m_folded == folded)
        return false;
    m_columns[std::size_t(index)].m_folded = folded;
    return true;
}

bool ColumnHierarchy::isFolded(int index) const
{
    return valid(index) && m_columns[std::size_t(index)].m_folded;
}

namespace {

using zindelgrid_61::CHeaderVisItem;
using zindelgrid_61::IHeaderVisItem;

} // namespace

template <class Node> void ColumnHierarchy::addHeaderItem(Node& parent, int index) const
{
    std::vector<int> shown;
    for (int child : getNextLevelChildren(index))
        if (m_columns[std::size_t(child)].m_visible)
            shown.push_back(child);
    // A column whose children are all hidden is shown as a plain column, even when it has
    // children. A folded group still gets its visible children added below it.
    const int kind = shown.empty()                            ? IHeaderVisItem::KIND_COLUMN
                     : m_columns[std::size_t(index)].m_folded ? IHeaderVisItem::KIND_FOLDED
                                                              : IHeaderVisItem::KIND_GROUP;
    CHeaderVisItem& item = parent.AddChild(CHeaderVisItem(index, kind));
    for (int child : shown)
        addHeaderItem(item, child);
}

void ColumnHierarchy::fillToDataModel(zindelgrid_61::CHeaderVisModel& root) const
{
    root.RemoveAllChildren();
    // A hidden top-level column hides its whole subtree from the model.
    for (int top : getTopLevelColumns())
        if (m_columns[std::size_t(top)].m_visible)
            addHeaderItem(root, top);
}

void ColumnHierarchy::readHeaderLevel(const IHeaderVisItem& node, int parent, std::vector<bool>& seen)
{
    std::vector<int> present;
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const IHeaderVisItem* item = node.GetChildConst(i);
        const int column = item ? item->GetColumn() : -1;
        // Header items naming an unknown, removed or already-seen column are skipped. So is one
        // that sits under a different parent than in the tree, so the header cannot move a column
        // to another group.
        if (!valid(column) || m_columns[std::size_t(column)].m_removed || seen[std::size_t(column)] ||
            m_columns[std::size_t(column)].m_parent != parent)
            continue;
        seen[std::size_t(column)] = true;
        present.push_back(column);
        Column& c = m_columns[std::size_t(column)];
        c.m_visible = true;
        // A plain-column item leaves the folded state as it was.
        if (item->GetKind() == IHeaderVisItem::KIND_FOLDED && hasChildren(column))
            c.m_folded = true;
        else if (item->GetKind() == IHeaderVisItem::KIND_GROUP)
            c.m_folded = false;
        readHeaderLevel(*item, column, seen);
    }

    const std::vector<int> siblings = parent < 0 ? getTopLevelColumns() : getNextLevelChildren(parent);
    // Live siblings missing from this header level are hidden, though they keep their place.
    for (int sibling : siblings)
        if (std::find(present.begin(), present.end(), sibling) == present.end())
            m_columns[std::size_t(sibling)].m_visible = false;

    // The places the present columns held are handed out again in the header's order; the
    // missing columns keep theirs.
    if (parent < 0) {
        std::size_t next = 0;
        // With m_topOrder [4, 7, 9, 3] and header items [9, 4], the result is [9, 7, 4, 3].
        for (int& top : m_topOrder)
            if (std::find(present.begin(), present.end(), top) != present.end())
                top = present[next++];
    } else {
        // Present children [5, 2] with places 8 and 3 get the sorted places [3, 8] in header
        // order: 5 takes 3 and 2 takes 8.
        std::vector<int> places;
        for (int column : present)
            places.push_back(m_columns[std::size_t(column)].m_order);
        std::sort(places.begin(), places.end());
        for (std::size_t i = 0; i < present.size(); ++i)
            m_columns[std::size_t(present[i])].m_order = places[i];
    }
}

void ColumnHierarchy::fillFromDataModel(const zindelgrid_61::IHeaderVisItem* root)
{
    if (!root)
        return;
    // Sized to the current vector, so each column is applied at most once, even if the header
    // lists it twice.
    std::vector<bool> seen(m_columns.size(), false);
    readHeaderLevel(*root, -1, seen);
}

namespace {

std::wstring escape(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\\')
            out += L"\\\\";
        else if (c == L'\t')
            out += L"\\t";
        else if (c == L'\n')
            out += L"\\n";
        else
            out += c;
    }
    return out;
}

bool unescape(const std::wstring& text, std::wstring& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size())
            return false;
        if (text[i] == L'\\')
            out += L'\\';
        else if (text[i] == L't')
            out += L'\t';
        else if (text[i] == L'n')
            out += L'\n';
        else
            return false;
    }
    return true;
}

bool parseInt(const std::wstring& text, int& out)
{
    // At most nine characters keeps the value within 999999999, which fits an int, so the loop
    // cannot overflow. An empty text, a bare minus sign or a plus sign is rejected, but leading
    // zeros are accepted.
    if (text.empty() || text.size() > 9)
        return false;
    std::size_t i = text[0] == L'-' ? 1 : 0;
    if (i == text.size())
        return false;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
        value = value * 10 + (text[i] - L'0');
    }
    out = text[0] == L'-' ? -value : value;
    return true;
}

} // namespace

// Fields, tab-separated: parent, kind, header type, visible (0/1), format, name, plain name,
// caption; columns in tree order, so a parent always precedes its children.
std::wstring ColumnHierarchy::toText() const
{
    // Works on a copy, so this object's removed columns and indices are untouched. Compacting
    // drops removed columns and makes each parent field a row number. Folded state and places are
    // not written; the row order carries the sibling order.
    ColumnHierarchy ordered = *this;
    ordered.prepareIndices(false);
    std::wostringstream out;
    for (const Column& c : ordered.m_columns)
        out << c.m_parent << L'\t' << c.m_kind << L'\t' << c.m_headerType << L'\t' << (c.m_visible ? 1 : 0) << L'\t'
            << escape(c.m_format) << L'\t' << escape(c.m_name) << L'\t' << escape(c.m_plainName) << L'\t'
            << escape(c.m_caption) << L'\n';
    return out.str();
}

bool ColumnHierarchy::fromText(const std::wstring& text, ColumnHierarchy& out)
{
    // out is cleared before any parsing and gets the built tree only on success, so a false return
    // never leaves it partly filled.
    out.clear();
    ColumnHierarchy built;
    std::size_t start = 0;
    // An empty text gives an empty tree. A final row without a newline is read, but a blank row
    // yields one field and fails.
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::vector<std::wstring> fields = [&] {
            std::vector<std::wstring> parts(1);
            for (std::size_t i = start; i < end; ++i) {
                if (text[i] == L'\t')
                    parts.emplace_back();
                else
                    parts.back() += text[i];
            }
            return parts;
        }();
        start = end + 1;
        Column c;
        int visible = 0;
        if (fields.size() != 8 || !parseInt(fields[0], c.m_parent) || !parseInt(fields[1], c.m_kind) ||
            !parseInt(fields[2], c.m_headerType) || !parseInt(fields[3], visible) || visible < 0 || visible > 1 ||
            !unescape(fields[4], c.m_format) || !unescape(fields[5], c.m_name) || !unescape(fields[6], c.m_plainName) ||
            !unescape(fields[7], c.m_caption))
            return false;
        // A parent must be an earlier row, as toText writes them; this rules out cycles, so row 0
        // with parent 0 is rejected.
        if (c.m_parent < -1 || c.m_parent >= built.getColumnCount())
            return false;
        c.m_visible = visible == 1;
        // Places and the top-level order follow the row order.
        c.m_order = built.getColumnCount();
        if (c.m_parent < 0)
            built.m_topOrder.push_back(built.getColumnCount());
        built.m_columns.push_back(std::move(c));
    }
    out = std::move(built);
    return true;
}

} // namespace vantri_1_4
