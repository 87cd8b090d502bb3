/*
 * Serves as the shared grid model of the tabular views: it keeps a filtered column hierarchy,
 * binds each column to a field of the loaded record set, reads cell values (a parent column reads
 * as the sum of its children), and turns them into texts and bars. The context, then the column
 * hierarchy, must be in place before loadData, because building the field map reads both the
 * columns and whether a single result is set. computeStatistics then fills the hotspot rows of the
 * row window and the per-column extremes and totals that the formatter scales bars by. The
 * data-of-interest column chooses which column hotspot navigation and the header icon follow.
 * BulkRead snapshots columns and fields for long passes and restores the previous snapshot when it
 * ends.
 */
#include "model/model_tabular.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <sstream>
#include <utility>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "core/debug_log.h"
#include "core/resources.h"
#include "core/variant_utils.h"
#include "model/row_pieces.h"
#include "model/value_order.h"
#include "quor/field_naming.h"
#include "tarn/manipulators.h"
#include "tarn/result.h"
#include "vantri/common_messages.h"
#include "vantri/storage_parser.h"
#include "zindel/grid_control.h"
#include "zindel/header_drawer.h"
#include "zindel/header_vis_item.h"
#include "zindel/painter.h"
#include "zindel/sys_palette.h"
#include "zindel/system.h"

namespace brisel_2_9 {

namespace naming = quor4_2::naming;
using vantri_1_4::ColExpansionLevel;
using vantri_1_4::Column;

namespace {

// Pixel sizes for drawing: the width the main column is set to, its text indent, the target mark's
// height (used to centre it) and the size and offset of the data-of-interest icon in a header.
constexpr int kMainColumnWidth = 200;
constexpr int kMainColumnIndent = 12;
constexpr int kTargetMarkHeight = 12;
constexpr int kDoiIconWidth = 11;
constexpr int kDoiIconTop = 3;
// Lightness percent for rows outside the row window, used both for their text colour and for their
// bars.
constexpr int kOutOfWindowLightness = 60;
// A column of this kind gets no legend in its folded header (see prepareBarColumn).
constexpr int kNoLegendKind = 64;
// A column of this header type is never made the data-of-interest column by selectDoiColumn; its
// type is still returned.
constexpr int kMarkerHeaderType = 7;

// Stripped from column names when the path of a data-of-interest descriptor is built.
const std::wstring kSelfTimeSuffix = std::wstring(1, naming::kSeparator) + naming::kSelfTime;

// Index 0 gives the first-result designation; every other index gives the second.
std::wstring resultSuffix(int resultIndex)
{
    return std::wstring(1, naming::kSeparator) + (resultIndex == 0 ? naming::kFirstResult : naming::kSecondResult);
}

// Only a number can be compared with the shared time maximum, which starts as a real zero.
bool isNumber(const olmix2::variant_t& v)
{
    return v.isInteger() || v.isReal();
}

// The greatest and least counting values of a run of rows: the first row of the greatest, the
// last row of the least.
struct ValueRange {
    // Until the first add both rows stay -1, which the callers hand on as "no row".
    bool hasValues = false;
    ModelTabular::variant_t greatest, least;
    int greatestRow = -1, leastRow = -1;

    // Ties go to the first row for the greatest (strict comparison) and to the last row for the
    // least (less or equal). Example: values 5, 5, 1, 1 at rows 2, 4, 6, 8 give greatestRow 2 and
    // leastRow 8.
    void add(int row, const ModelTabular::variant_t& value)
    {
        if (!hasValues) {
            hasValues = true;
            greatest = least = value;
            greatestRow = leastRow = row;
            return;
        }
        if (valueGreater(value, greatest)) {
            greatest = value;
            greatestRow = row;
        }
        if (valueLess(value, least) || valuesEqual(value, least)) {
            least = value;
            leastRow = row;
        }
    }

    // Joins the range of the rows that follow this range's rows: the range of both runs read as
    // one, as the value order is total on the numbers of a column (no NaN comes from the engine).
    void join(ValueRange&& later)
    {
        // The same two tie rules as add keep the result equal to adding the later rows one by one
        // after this range's rows, so the pieces can be scanned separately and joined in order.
        if (!later.hasValues)
            return;
        if (!hasValues) {
            *this = std::move(later);
            return;
        }
        if (valueGreater(later.greatest, greatest)) {
            greatest = std::move(later.greatest);
            greatestRow = later.greatestRow;
        }
        if (valueLess(later.least, least) || valuesEqual(later.least, least)) {
            least = std::move(later.least);
            leastRow = later.leastRow;
        }
    }
};

} // namespace

// Snapshots, for one pass over many cells, every column's children and the field of the model's
// record set it reads; the column tree and the record set do not change while such a pass runs
// (GUI thread, nothing re-enters).
class ModelTabular::BulkRead {
public:
    // With records, the fields of that record set are fetched once too.
    explicit BulkRead(const ModelTabular& model, const IRecordSet* records = nullptr)
        : m_model(model), m_previous(model.m_bulk), m_previousRecords(model.m_bulkRecords),
          m_previousFields(model.m_bulkFields), m_previousNumbers(model.m_bulkNumbers)
    {
        // The fields are kept alive by m_fields for the life of this object, and each number
        // column is attached to the field at the same index; m_numbers is sized first so that
        // index f always pairs with field f.
        if (records) {
            const std::size_t count = records->getFieldCount();
            m_fields.reserve(count);
            m_numbers.resize(count);
            for (std::size_t f = 0; f < count; ++f) {
                m_fields.push_back(records->getField(f));
                m_numbers[f].attach(m_fields.back().get());
            }
            // The model's pointers refer to vectors this object owns, so they are valid only while
            // it lives; the destructor puts the previous ones back.
            m_model.m_bulkRecords = records;
            m_model.m_bulkFields = &m_fields;
            m_model.m_bulkNumbers = &m_numbers;
        }
        // A negative column count gives an empty snapshot rather than a huge size.
        m_columns.resize(std::size_t(std::max(0, model.m_columns.getColumnCount())));
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            m_columns[c].children = model.m_columns.getNextLevelChildren(int(c));
            // A column with no mapping, or a mapping past the cached fields, keeps a null field
            // and an unattached number column, and reads as empty.
            const int field = c < model.m_fieldMap.size() ? model.m_fieldMap[c] : -1;
            if (field >= 0 && std::size_t(field) < model.m_fields.size()) {
                m_columns[c].field = model.m_fields[std::size_t(field)].get();
                m_columns[c].numbers.attach(m_columns[c].field);
            }
        }
        // Published last so that the model sees a complete snapshot.
        m_model.m_bulk = &m_columns;
    }
    ~BulkRead()
    {
        // Restoring the previous pointers lets passes nest: a BulkRead made inside another leaves
        // the outer one's snapshot active again when it ends.
        m_model.m_bulk = m_previous;
        m_model.m_bulkRecords = m_previousRecords;
        m_model.m_bulkFields = m_previousFields;
        m_model.m_bulkNumbers = m_previousNumbers;
    }
    BulkRead(const BulkRead&) = delete;
    BulkRead& operator=(const BulkRead&) = delete;

private:
    const ModelTabular& m_model;
    const std::vector<BulkColumn>* m_previous;
    const IRecordSet* m_previousRecords;
    const std::vector<sptr_t<quor4_2::IField>>* m_previousFields;
    const std::vector<quor4_2::NumberColumn>* m_previousNumbers;
    std::vector<BulkColumn> m_columns;
    std::vector<sptr_t<quor4_2::IField>> m_fields;
    std::vector<quor4_2::NumberColumn> m_numbers;
};

// Inline: the passes over whole columns call it for every cell.
inline ModelTabular::variant_t ModelTabular::readValue(const sptr_t<IRecordSet>& records,
                                                       const std::vector<int>& fieldMap, int row, unsigned column) const
{
    // A missing record set or a negative row reads as empty.
    if (!records || row < 0)
        return variant_t();
    const std::vector<int>* children = nullptr;
    std::vector<int> own;
    if (m_bulk) {
        // A column outside the snapshot reads as empty.
        if (column >= m_bulk->size())
            return variant_t();
        const BulkColumn& snapshot = (*m_bulk)[column];
        // The shortcut applies only to a leaf column read from the model's own record set through
        // its own field map; for the totals or another record set the snapshot only supplies the
        // children.
        if (snapshot.children.empty() && records.get() == m_recordSet.get() && &fieldMap == &m_fieldMap) {
            if (snapshot.numbers.attached())
                return snapshot.numbers.value(std::size_t(row));
            return snapshot.field ? snapshot.field->getValue(std::size_t(row)) : variant_t();
        }
        children = &snapshot.children;
    } else {
        // Without a snapshot the children are looked up on every call; a column index past
        // INT32_MAX is looked up as -1.
        own = m_columns.getNextLevelChildren(column > unsigned(INT32_MAX) ? -1 : int(column));
        children = &own;
    }
    // A parent column is the sum of its children in the same row, read recursively through this
    // same path. Example: children holding 2 and 5 make the parent read 7.
    if (!children->empty()) {
        variant_t sum;
        for (int child : *children)
            sum = addValues(sum, readValue(records, fieldMap, row, unsigned(child)));
        return sum;
    }
    // A leaf without a field in this map reads as empty.
    if (column >= fieldMap.size() || fieldMap[column] < 0)
        return variant_t();
    const std::size_t field = std::size_t(fieldMap[column]);
    // The model's own record set is read through the fields cached by loadData.
    if (records.get() == m_recordSet.get() && field < m_fields.size())
        return m_fields[field] ? m_fields[field]->getValue(std::size_t(row)) : variant_t();
    // The record set a BulkRead was given is read through its fetched fields, preferring the
    // attached number column.
    if (records.get() == m_bulkRecords && m_bulkFields && field < m_bulkFields->size()) {
        if ((*m_bulkNumbers)[field].attached())
            return (*m_bulkNumbers)[field].value(std::size_t(row));
        const sptr_t<quor4_2::IField>& read = (*m_bulkFields)[field];
        return read ? read->getValue(std::size_t(row)) : variant_t();
    }
    // Any other record set has its field fetched on every call.
    const sptr_t<quor4_2::IField> read = records->getField(field);
    return read ? read->getValue(std::size_t(row)) : variant_t();
}

ModelTabular::ModelTabular() : vantri_1_4::CommonGridPane<int>(DoiDescriptor())
{
    // The face is cleared so that the fixed-width family alone picks the font of the main column.
    m_mainColumnStyle = zindel_61::GetCurrentSystem().GetDefaultTextStyle();
    m_mainColumnStyle.m_face.clear();
    m_mainColumnStyle.m_family = zindel_61::TextStyle::FAMILY_FIXED;

    // The window text colour lightened by the out-of-window percentage, for rows outside the row
    // window.
    m_outOfWindowTextColour = ulmo::lightenHsl(
        zindel_61::GetSysPalette().GetColour(zindel_61::SysPalette::SYS_WINDOW_TEXT), kOutOfWindowLightness);
    m_outOfWindowTextColour.alpha = 0;

    // Without wx set up (a headless test) there is no bitmap and the mark stays empty.
    const wxBitmap mark = loadBitmap(L"mark-target");
    if (mark.IsOk())
        zindel_61::convert::fill_xpm_from_wximage(m_targetMark, mark.ConvertToImage());
}

ModelTabular::~ModelTabular() = default;

// Context and data ---------------------------------------------------------------------------

void ModelTabular::setContext(ModelContext context)
{
    // The grid control passes into the model's ownership here.
    m_gridControl.reset(context.owner);
    m_storageAccessor = context.storage;
    setStorageParser(context.storageParser, std::move(context.storageParserOwner));
    // A second result makes this a difference view: both results and their descriptions are kept.
    // Otherwise the first result becomes m_result, and m_result being null is what
    // buildFieldColumnMap and findColumnForFieldPath read as difference mode.
    if (context.secondResult) {
        m_firstResult = context.firstResult;
        m_secondResult = context.secondResult;
        m_firstResultName = context.firstDescriptor ? context.firstDescriptor->m_description : std::wstring();
        m_secondResultName = context.secondDescriptor ? context.secondDescriptor->m_description : std::wstring();
    } else {
        m_result = context.firstResult;
    }
}

void ModelTabular::setStorageParser(const StorageParser* parser, sptr_t<object_interface_t> owner)
{
    // The new owner is taken before the old one is let go: handing over the same owner again
    // keeps it alive.
    m_storageParser = parser;
    m_storageParserOwner = std::move(owner);
}

void ModelTabular::setColumnHierarchy(const ColumnHierarchy& columns)
{
    // Only time, count and quantity columns that are not marked dropped are kept.
    m_columns = columns;
    // The indexes are gathered during the scan and removed after it, so the scan reads the
    // hierarchy unchanged; prepareIndices then runs once over the result.
    std::vector<int> dropped;
    for (int c = 0; c < m_columns.getColumnCount(); ++c) {
        const Column* record = m_columns.get(c);
        const int type = m_columns.getColumnType(c);
        if ((record && (record->m_kind & Column::KIND_DROPPED)) ||
            (type != ColumnHierarchy::CT_TIME && type != ColumnHierarchy::CT_COUNT &&
             type != ColumnHierarchy::CT_QUANTITY))
            dropped.push_back(c);
    }
    for (int c : dropped)
        m_columns.removeColumn(c, false, false);
    m_columns.prepareIndices(false);
    // The subclass's own columns are appended after the filter, so they are not removed by it
    // (ModelSource's source and line columns, for example).
    addViewColumns(m_columns);
}

void ModelTabular::loadData(sptr_t<IRecordSet> data, sptr_t<IRecordSet> totals)
{
    // The fields are fetched once here so that readValue need not fetch them for every cell.
    m_recordSet = data;
    m_fields.clear();
    if (m_recordSet) {
        const std::size_t count = m_recordSet->getFieldCount();
        m_fields.reserve(count);
        for (std::size_t f = 0; f < count; ++f)
            m_fields.push_back(m_recordSet->getField(f));
    }
    // Needs the columns and the context set before: both decide which column each field binds to.
    buildFieldColumnMap(m_fieldMap, m_recordSet);

    if (g_debugLog.isOn()) {
        std::wostringstream line;
        // The entry ends with its last table row: no line break of its own.
        line << L"[brisel] " << L"Data table:\n" << dumpColumnHierarchy();
        g_debugLog.write(line.str());
    }

    // Each column's total is the sum of that column over every totals record, parent columns
    // summing their children through the snapshot. Example: two totals records holding 3 and 4
    // give a total of 7; no totals record set gives an empty total for each column.
    m_columnTotals.clear();
    std::vector<int> totalsMap;
    buildFieldColumnMap(totalsMap, totals);
    const BulkRead bulk(*this);
    const std::size_t records = totals ? totals->getRecordCount() : 0;
    for (int c = 0; c < m_columns.getColumnCount(); ++c) {
        variant_t total;
        for (std::size_t r = 0; r < records; ++r)
            total = addValues(total, readValue(totals, totalsMap, int(r), unsigned(c)));
        m_columnTotals.push_back(total);
    }
}

std::vector<int>& ModelTabular::buildFieldColumnMap(std::vector<int>& map, sptr_t<IRecordSet> records) const
{
    // Every column starts unbound (-1); a column that no field matches stays so and reads as
    // empty.
    map.assign(std::size_t(std::max(0, m_columns.getColumnCount())), -1);
    if (!records)
        return map;
    const bool differenceMode = m_result == nullptr;
    // When two fields match the same column, the later field wins.
    for (std::size_t f = 0; f < records->getFieldCount(); ++f) {
        const sptr_t<quor4_2::IField> field = records->getField(f);
        if (!field)
            continue;
        const olmix2::variant_bag_t& properties = field->getProperties();
        variant_t name, type;
        // A field that does not say what it is binds to nothing rather than borrow another
        // field's type.
        if (!properties.get(quor4_2::kFieldNameProperty, name) || !name.wide() ||
            !properties.get(quor4_2::kFieldTypeProperty, type) || !type.isInteger())
            continue;
        // The low 32 bits of the type property, read as a signed value.
        const int headerType = int(std::int32_t(std::uint32_t(type.raw())));
        std::wstring path = name.wide();
        const int columnType = ColumnHierarchy::tarnHeaderTypeToColumnType(headerType);
        if (columnType == ColumnHierarchy::CT_TIME || columnType == ColumnHierarchy::CT_COUNT ||
            columnType == ColumnHierarchy::CT_QUANTITY)
            path = naming::withSelfTimeSuffix(path, differenceMode);
        const int column = findColumnForFieldPath(path, headerType);
        if (column >= 0)
            map[std::size_t(column)] = int(f);
    }
    return map;
}

int ModelTabular::findColumnForFieldPath(const std::wstring& path, int headerType) const
{
    // Without a single result (a difference view, or no context yet) two designations trail.
    const bool differenceMode = m_result == nullptr;
    const std::wstring key = naming::columnKeyForFieldPath(path, differenceMode);
    // The two header types this lambda counts as attributes match each other in a difference view,
    // and only there.
    const auto isAttribute = [](int type) { return type == 0 || type == 1; };
    // The first column whose plain internal name equals the key and whose header type fits is
    // returned.
    for (int c = 0; c < m_columns.getColumnCount(); ++c) {
        const Column* record = m_columns.get(c);
        if (!record || m_columns.getPlainInternalName(c) != key)
            continue;
        if (record->m_headerType == headerType ||
            (differenceMode && isAttribute(headerType) && isAttribute(record->m_headerType)))
            return c;
    }
    return -1;
}

ModelTabular::variant_t ModelTabular::readCellValue(const sptr_t<IRecordSet>& records, const std::vector<int>& fieldMap,
                                                    int row, unsigned column) const
{
    return readValue(records, fieldMap, row, column);
}

ModelTabular::variant_t ModelTabular::getCellValue(int row, int column) const
{
    // A negative column reads as empty; every other read goes to the model's own record set and
    // field map.
    if (column < 0)
        return variant_t();
    return readCellValue(m_recordSet, m_fieldMap, row, unsigned(column));
}

int ModelTabular::findGreatestRow(const sptr_t<IRecordSet>& records, const std::vector<int>& fieldMap, int column,
                                  int first, int end) const
{
    // Returns -1 without a record set, for a negative column, or when every row in [first, end) is
    // zero or empty; ties go to the first row holding the greatest value.
    if (!records || column < 0)
        return -1;
    // With the record set given, the fields of a record set other than the model's own are fetched
    // once for the whole scan.
    const BulkRead bulk(*this, records.get());
    const auto scan = [&](int from, int to, ValueRange& range) {
        for (int row = from; row < to; ++row) {
            const variant_t value = readCellValue(records, fieldMap, row, unsigned(column));
            if (isNonZero(value))
                range.add(row, value);
        }
    };
    const ValueRange range = scanRowsInPieces<ValueRange>(
        std::max(first, 0), end, scan, [](ValueRange& into, ValueRange& later) { into.join(std::move(later)); });
    return range.greatestRow;
}

std::wstring ModelTabular::dumpColumnHierarchy() const
{
    std::wostringstream out;
    out << L"column hierarchy:";
    for (int c = 0; c < m_columns.getColumnCount(); ++c) {
        const Column* record = m_columns.get(c);
        // A column without a record shows header type 0.
        out << L" [" << c << L"]" << m_columns.getPlainInternalName(c) << L"," << (record ? record->m_headerType : 0);
    }
    if (!m_recordSet) {
        out << L"\nno recordSet";
        return out.str();
    }
    out << L"\nrecordSet:";
    for (std::size_t f = 0; f < m_recordSet->getFieldCount(); ++f) {
        // The field cached by loadData is used when there is one; otherwise it is fetched.
        const sptr_t<quor4_2::IField> field = f < m_fields.size() ? m_fields[f] : m_recordSet->getField(f);
        variant_t name, type;
        if (field) {
            field->getProperties().get(quor4_2::kFieldNameProperty, name);
            field->getProperties().get(quor4_2::kFieldTypeProperty, type);
        }
        out << L" [" << f << L"]" << (name.wide() ? name.wide() : L"") << L",";
        if (type.isInteger())
            out << int(std::int32_t(std::uint32_t(type.raw())));
    }
    out << L"\nmapping:";
    for (std::size_t c = 0; c < m_fieldMap.size(); ++c)
        out << L" " << c << L"->" << m_fieldMap[c];
    out << L"\ntable:";
    // The table part reads every cell of every row, so the snapshot spares a child lookup per
    // cell.
    const BulkRead bulk(*this);
    for (int r = 0; r < getDataRowCount(); ++r) {
        out << L"\n";
        for (int c = 0; c < m_columns.getColumnCount(); ++c)
            out << L"\t" << getCellValue(r, c).toWString();
    }
    return out.str();
}

// Rows -----------------------------------------------------------------------------------------

bool ModelTabular::getRootItem(int& item) const
{
    // The invisible root of the flat list; it always succeeds.
    item = -1;
    return true;
}

int ModelTabular::rebuildRows()
{
    int root = -1;
    if (!getRootItem(root))
        return 0;
    return fillRoot(root);
}

int ModelTabular::FillChildren(const int& /*parentItem*/)
{
    // Each data row i becomes child item i of the root: the list is flat whatever the parent is. A
    // negative count adds none.
    const int count = getDataRowCount();
    ReserveChildItems(std::size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i)
        AddChildItem(i);
    return std::max(0, count);
}

void ModelTabular::setRowWindow(int first, int count)
{
    const int rows = std::max(0, getDataRowCount());
    // A start outside the rows or a non-positive count makes the window cover every row. Example:
    // with 100 rows, first 90 and count 20 gives a window of 10 rows; first 100 gives the whole
    // 100.
    if (first < 0 || first > rows - 1 || count <= 0) {
        m_rowWindowFirst = 0;
        m_rowWindowCount = rows;
        return;
    }
    m_rowWindowFirst = first;
    // first + count may not fit an int.
    m_rowWindowCount = std::int64_t(first) + count > rows ? rows - first : count;
}

bool ModelTabular::isInRowWindow(int row) const
{
    // Widened to 64 bits so that the end of the window cannot overflow.
    return row >= m_rowWindowFirst && std::int64_t(row) < std::int64_t(m_rowWindowFirst) + m_rowWindowCount;
}

// Data of interest -----------------------------------------------------------------------------

std::wostream& dumpDoiDescriptor(std::wostream& out, const vantri_1_4::DoiDescriptor& doi)
{
    // Writes each field and each expansion level of the descriptor for the debug log.
    out << L"doi {" << L"\nm_bValid = " << doi.m_bValid << L"\nm_columnType = " << doi.m_columnType
        << L"\nm_currentExpansionLevel = " << doi.m_currentExpansionLevel << L"\nm_expansionsLevels.size() = "
        << doi.m_expansionsLevels.size();
    for (std::size_t i = 0; i < doi.m_expansionsLevels.size(); ++i) {
        const ColExpansionLevel& level = doi.m_expansionsLevels[i];
        out << L"\nm_expansionsLevels[" << i << L"].m_attributeTableToUse = " << level.m_attributeTableToUse;
        out << L"\nm_expansionsLevels[" << i << L"].m_attributeColumnToDisplay = " << level.m_attributeColumnToDisplay;
        out << L"\nm_expansionsLevels[" << i << L"].m_attributeColumnValue = " << level.m_attributeColumnValue;
    }
    out << L"\n}";
    return out;
}

void ModelTabular::setDoi(const DoiDescriptor& doi)
{
    if (g_debugLog.isOn()) {
        std::wostringstream line;
        line << L"[brisel] " << L"setting doi:";
        dumpDoiDescriptor(line, doi) << L'\n';
        g_debugLog.write(line.str());
    }
    // A descriptor that names no column falls back to column 0.
    const int column = findDoiColumn(doi);
    m_doiColumn = column < 0 ? 0 : column;
}

ModelTabular::DoiDescriptor ModelTabular::getDoi() const
{
    DoiDescriptor doi;
    // Describes the current data-of-interest column; the result is invalid when that column cannot
    // be described.
    makeDoiForColumn(doi, m_doiColumn);
    return doi;
}

int ModelTabular::selectDoiColumn(int column)
{
    // Returns -1 for a column with no record.
    const Column* record = m_columns.get(column);
    if (!record)
        return -1;
    if (record->m_headerType != kMarkerHeaderType)
        m_doiColumn = column;
    return record->m_headerType;
}

bool ModelTabular::makeDoiForColumn(DoiDescriptor& out, int column) const
{
    const StorageParser* parser = GetStorageParser();
    // Needs the storage parser, which supplies the levels; without it, or for a negative column,
    // nothing is filled in.
    if (!parser || column < 0)
        return false;
    // The column is described through its first leaf: the leaf's kind gives the result and its
    // header type the column type.
    const std::vector<int> leaves = m_columns.getBottomLevelChildren(column);
    if (leaves.empty())
        return false;
    const int leaf = leaves.front();
    const Column* leafRecord = m_columns.get(leaf);
    if (!leafRecord)
        return false;

    out.m_resultIndex = -1;
    if (leafRecord->m_kind == Column::KIND_FIRST_RESULT) {
        out.m_resultIndex = 0;
        out.m_resultName = m_firstResultName;
    } else if (leafRecord->m_kind == Column::KIND_SECOND_RESULT) {
        out.m_resultIndex = 1;
        out.m_resultName = m_secondResultName;
    }
    out.m_columnType = leafRecord->m_headerType;
    // Only time and count columns can be described; others are marked invalid.
    if (out.m_columnType != quor4_2::FT_TIME && out.m_columnType != quor4_2::FT_COUNT) {
        out.m_bValid = false;
        return false;
    }

    // The path from the top-level column down to the leaf, and how far column is above the leaf.
    std::vector<std::wstring> names, captions;
    int stepsAboveLeaf = -1;
    int steps = 0;
    // Walks from the leaf up to the top-level column. stepsAboveLeaf becomes 0 when the column is
    // the leaf itself and stays -1 when the column is not on the path.
    for (int c = leaf; c != -1; c = m_columns.getParent(c), ++steps) {
        const Column* record = m_columns.get(c);
        if (!record)
            break;
        if (c == column)
            stepsAboveLeaf = steps;
        std::wstring name = record->m_name;
        std::wstring caption = record->m_caption;
        // A self-time column drops the self-time designation from its name and the localized
        // self-time text from its caption; a result column drops its result designation and then
        // the self-time one from its name.
        if (record->m_kind == Column::KIND_SELF_TIME) {
            naming::eraseFirst(name, kSelfTimeSuffix);
            naming::eraseFirst(caption, L":" + vantri_1_4::getCommonMessage(std::string("%SelfTime")));
        } else if (record->m_kind == Column::KIND_FIRST_RESULT || record->m_kind == Column::KIND_SECOND_RESULT) {
            naming::eraseFirst(name, resultSuffix(record->m_kind == Column::KIND_FIRST_RESULT ? 0 : 1));
            naming::eraseFirst(name, kSelfTimeSuffix);
        }
        localizeCaption(caption, record->m_kind);
        // Inserted at the front, so index 0 ends up as the top-level column and the last index as
        // the leaf.
        names.insert(names.begin(), name);
        captions.insert(captions.begin(), caption);
    }

    std::vector<ColExpansionLevel> levels;
    std::wstring first, second;
    if (!parser->getDoiInfo(levels, first, second, out.m_columnType)) {
        out.m_bValid = false;
        return false;
    }
    // Level i takes the name and caption at the same depth of the path.
    for (std::size_t i = 0; i < levels.size() && i < names.size(); ++i) {
        levels[i].m_attributeColumnValue = names[i];
        levels[i].m_levelText5 = captions[i];
    }
    out.m_expansionsLevels = levels;
    out.m_doiInfoFirst = first;
    out.m_doiInfoSecond = second;
    // Example: three levels and a column one step above its leaf give level 3 - 1 - 1 = 1.
    out.m_currentExpansionLevel = int(levels.size()) - 1 - stepsAboveLeaf;
    // More levels than the path is deep leave levels without a name; a column above the first
    // level would come out as level -1, which names the leaf instead. Neither names the column.
    if (levels.size() > names.size() || stepsAboveLeaf < 0 || out.m_currentExpansionLevel < 0) {
        out.m_bValid = false;
        return false;
    }
    out.m_bValid = true;
    return true;
}

int ModelTabular::findDoiColumn(DoiDescriptor doi) const
{
    // An invalid descriptor or one without levels finds no column.
    if (!doi.m_bValid || doi.m_expansionsLevels.empty())
        return -1;
    const int lastLevel = int(doi.m_expansionsLevels.size()) - 1;
    // A current level outside the levels is read as the deepest level.
    if (doi.m_currentExpansionLevel < 0 || doi.m_currentExpansionLevel > lastLevel)
        doi.m_currentExpansionLevel = lastLevel;

    // The key is the first level's name, then the result designation when a result is given, then
    // each deeper level's name after a separator.
    std::wstring key = doi.m_expansionsLevels.front().m_attributeColumnValue;
    if (doi.m_resultIndex != -1)
        key += resultSuffix(doi.m_resultIndex == 0 ? 0 : 1);
    for (std::size_t i = 1; i < doi.m_expansionsLevels.size(); ++i)
        key += naming::kSeparator + doi.m_expansionsLevels[i].m_attributeColumnValue;

    const int group = vantri_1_4::columnTypeGroup(doi.m_columnType);
    int match = -1;
    // Only top-level columns of the descriptor's type group that are not dropped are searched, and
    // the first leaf matching the key wins.
    for (int top : m_columns.getTopLevelColumns()) {
        if (getColumnGroup(top) != group || getColumnKind(top) == Column::KIND_DROPPED)
            continue;
        const bool selfTimeTop = getColumnKind(top) == Column::KIND_SELF_TIME;
        for (int leaf : m_columns.getBottomLevelChildren(top)) {
            std::wstring name = m_columns.getPlainInternalName(leaf);
            // Leaves under a self-time column are matched through the key form of their names.
            if (selfTimeTop)
                name = naming::doiKeyOfColumnName(name);
            if (name == key) {
                match = leaf;
                break;
            }
        }
        if (match >= 0)
            break;
    }
    if (match < 0)
        return -1;
    // Climbs from the matched leaf once per level between the deepest level and the current one.
    // Example: levels 0 to 2 with current level 1 climb one parent.
    for (int level = lastLevel; level != doi.m_currentExpansionLevel && level >= 0; --level)
        match = m_columns.getParent(match);
    return match;
}

int ModelTabular::getColumnGroup(int column) const
{
    const Column* record = m_columns.get(column);
    // -1 for a column without a record.
    return record ? vantri_1_4::columnTypeGroup(record->m_headerType) : -1;
}

int ModelTabular::getColumnKind(int column) const
{
    const Column* record = m_columns.get(column);
    // 0 for a column without a record.
    return record ? record->m_kind : 0;
}

// Hotspots and statistics --------------------------------------------------------------------

void ModelTabular::computeHotspotRows()
{
    // Only the hotspots of the row window are computed here, so only the window rows are read.
    computeStatistics(true, false);
}

void ModelTabular::computeColumnExtremes()
{
    // Only the extremes over all rows, which also store the column totals.
    computeStatistics(false, true);
}

void ModelTabular::computeStatistics()
{
    computeStatistics(true, true);
}

void ModelTabular::computeStatistics(bool hotspots, bool extremes)
{
    // One read of each cell serves both: the hotspots of the row window and the extremes of all
    // rows, which on a load are asked for together. The rows go in the outer loop so that a
    // parent column's value is the sum of its children's values of the row, as readValue makes
    // it, without reading the children again.
    const BulkRead bulk(*this);
    // Every read of the pass goes through the snapshot made above.
    const int columnCount = std::max(0, m_columns.getColumnCount());
    const int rows = getDataRowCount();
    const int windowFirst = std::max(0, m_rowWindowFirst);
    const std::int64_t windowEnd = rowWindowEnd();
    // Extremes are kept only for top-level columns; each is then copied down to all their
    // descendants.
    std::vector<bool> topLevel(std::size_t(columnCount), false);
    if (extremes)
        for (int top : m_columns.getTopLevelColumns())
            if (top >= 0 && top < columnCount)
                topLevel[std::size_t(top)] = true;

    struct Scan {
        int column = -1;
        std::vector<int> children; // whose values sum to this column's; none for a column read itself
        bool inWindow = false, overAll = false;
    };
    // Every metric column and what lies below it, children before their parents.
    std::vector<Scan> scans;
    std::vector<int> slotOf(std::size_t(columnCount), -1);
    // Recursive so that each column's children are given slots before the column itself; scanRows
    // depends on this, reading a parent's value from children already summed in the same row. A
    // column already given a slot is skipped.
    const std::function<void(int)> place = [&](int c) {
        if (c < 0 || c >= columnCount || slotOf[std::size_t(c)] >= 0)
            return;
        std::vector<int> children = m_columns.getNextLevelChildren(c);
        // Children outside the column range are left out of the sum.
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [&](int child) { return child < 0 || child >= columnCount; }),
                       children.end());
        for (int child : children)
            place(child);
        Scan scan;
        scan.column = c;
        scan.children = std::move(children);
        slotOf[std::size_t(c)] = int(scans.size());
        scans.push_back(std::move(scan));
    };
    // Only metric columns start a placement, but any child below them is placed with them.
    for (int c = 0; c < columnCount; ++c)
        if (!isNonMetricColumn(c))
            place(c);
    bool anyOverAll = false;
    for (Scan& scan : scans) {
        const bool metric = !isNonMetricColumn(scan.column);
        scan.inWindow = hotspots && metric;
        // Extremes are gathered only for top-level metric columns.
        scan.overAll = extremes && metric && topLevel[std::size_t(scan.column)];
        anyOverAll = anyOverAll || scan.overAll;
        // A child's slot is found once here, not on every row.
        for (int& child : scan.children)
            child = slotOf[std::size_t(child)];
    }

    // The ranges of every scan over the rows [from, to).
    struct Ranges {
        std::vector<ValueRange> window, all;
    };
    const auto scanRows = [&](int from, int to, Ranges& ranges) {
        ranges.window.assign(scans.size(), ValueRange());
        ranges.all.assign(scans.size(), ValueRange());
        std::vector<variant_t> values(scans.size());
        for (int r = from; r < to; ++r) {
            // Each piece knows which of its rows lie in the row window, so one read serves both
            // the window and all rows.
            const bool rowInWindow = r >= windowFirst && r < windowEnd;
            for (std::size_t k = 0; k < scans.size(); ++k) {
                const Scan& scan = scans[k];
                variant_t& v = values[k];
                // A column without children is read from its field; a parent sums its children's
                // values of this row, already in values because children come first.
                if (scan.children.empty()) {
                    v = readCellValue(m_recordSet, m_fieldMap, r, unsigned(scan.column));
                } else {
                    v.clear();
                    for (int child : scan.children)
                        v = addValues(v, values[std::size_t(child)]);
                }
                // Zero and empty values are never hotspots or extremes.
                if (!isNonZero(v))
                    continue;
                if (scan.overAll)
                    ranges.all[k].add(r, v);
                if (scan.inWindow && rowInWindow)
                    ranges.window[k].add(r, v);
            }
        }
    };
    // When any extremes are wanted every row is scanned; otherwise only the row window.
    const int first = anyOverAll ? 0 : windowFirst;
    const int end = int(anyOverAll ? rows : windowEnd);
    Ranges ranges =
        scanRowsInPieces<Ranges>(first, scans.empty() ? first : end, scanRows, [&](Ranges& into, Ranges& later) {
            for (std::size_t k = 0; k < scans.size(); ++k) {
                into.window[k].join(std::move(later.window[k]));
                into.all[k].join(std::move(later.all[k]));
            }
        });

    if (hotspots) {
        // Every column's hotspot record is reset, so a column that is not scanned reports no
        // values.
        m_hotspotRows.assign(std::size_t(columnCount), ColumnHotspotRows());
        for (std::size_t k = 0; k < scans.size(); ++k) {
            if (!scans[k].inWindow)
                continue;
            const ValueRange& window = ranges.window[k];
            ColumnHotspotRows& record = m_hotspotRows[std::size_t(scans[k].column)];
            record.hasValues = window.hasValues;
            record.largestRow = window.greatestRow;
            record.smallestRow = window.leastRow;
        }
    }
    if (!extremes)
        return;
    // Bars of time columns share one scale, the greatest positive time value; counts and other
    // quantities measure against their own column (the formatter is told the header type).
    variant_t totalMaximum(0.0);
    for (int c = 0; c < columnCount; ++c) {
        const int slot = slotOf[std::size_t(c)];
        if (slot < 0 || !scans[std::size_t(slot)].overAll)
            continue;
        const ValueRange& all = ranges.all[std::size_t(slot)];
        std::vector<int> group{c};
        for (int child : m_columns.getAllChildren(c))
            group.push_back(child);
        // The column and all its descendants get the same extremes, so the bars of the children
        // are scaled with the parent.
        for (int member : group) {
            Column* record = m_columns.get(member);
            record->m_greatest = all.greatest;
            record->m_least = all.least;
        }
        if (vantri_1_4::columnTypeGroup(m_columns.get(c)->m_headerType) == 1 && isNumber(all.greatest) &&
            all.greatest.toDouble() > totalMaximum.toDouble())
            totalMaximum = all.greatest;
    }
    m_totalMaximum = totalMaximum;
    // Totals computed in loadData are stored in the columns here for the formatter.
    for (int c = 0; c < columnCount; ++c)
        if (std::size_t(c) < m_columnTotals.size())
            m_columns.get(c)->m_total = m_columnTotals[std::size_t(c)];
}

const ColumnHotspotRows* ModelTabular::doiHotspots() const
{
    // No record while the data-of-interest column lies beyond the hotspot records, as before the
    // first statistics.
    if (m_doiColumn < 0 || std::size_t(m_doiColumn) >= m_hotspotRows.size())
        return nullptr;
    return &m_hotspotRows[std::size_t(m_doiColumn)];
}

bool ModelTabular::doiValueCounts(int row) const
{
    // False for negative rows and for rows whose data-of-interest value is zero or empty.
    return row >= 0 && isNonZero(getCellValue(row, m_doiColumn));
}

int ModelTabular::getLargestHotspot() const
{
    const ColumnHotspotRows* record = doiHotspots();
    // -1 when there is no hotspot record; a record without values also gives -1 from its range.
    return record ? record->largestRow : -1;
}

int ModelTabular::getSmallestHotspot() const
{
    const ColumnHotspotRows* record = doiHotspots();
    return record ? record->smallestRow : -1;
}

int ModelTabular::findNextHotspot(int row) const
{
    // Steps down in value order: first a later row holding the same value, otherwise the first row
    // holding the greatest value below. Example: values 5, 3, 5, 4 in rows 0 to 3: from row 0 the
    // next is row 2, and from row 2 it is row 3.
    variant_t current;
    if (!hotspotStart(row, current))
        return -1;
    int equalRow = -1, candidate = -1;
    variant_t candidateValue;
    forCountingDoiRows(row, [&](int r, const variant_t& v) {
        if (valuesEqual(v, current) && r > row) {
            equalRow = r;
            // A later row with an equal value ends the search at once.
            return false;
        }
        // Of the rows holding the greatest value below the current one, the first.
        if (valueLess(v, current) && (candidate < 0 || valueGreater(v, candidateValue))) {
            candidate = r;
            candidateValue = v;
        }
        return true;
    });
    return equalRow >= 0 ? equalRow : candidate;
}

int ModelTabular::findPreviousHotspot(int row) const
{
    // Steps up in value order: the last earlier row holding the same value, otherwise the last row
    // holding the least value above. Example: values 5, 3, 5, 4 in rows 0 to 3: from row 3 the
    // previous is row 2, and from row 2 it is row 0.
    variant_t current;
    if (!hotspotStart(row, current))
        return -1;
    int equalRow = -1, candidate = -1;
    variant_t candidateValue;
    forCountingDoiRows(row, [&](int r, const variant_t& v) {
        // Of the rows holding the least value above the current one, the last.
        if (valueGreater(v, current) &&
            (candidate < 0 || valueLess(v, candidateValue) || valuesEqual(v, candidateValue))) {
            candidate = r;
            candidateValue = v;
        }
        if (valuesEqual(v, current) && r < row && r > equalRow)
            equalRow = r;
        return true;
    });
    return equalRow >= 0 ? equalRow : candidate;
}

bool ModelTabular::hotspotStart(int row, variant_t& current) const
{
    // Fails for a negative row, before any hotspot record exists, or when the row's own value is
    // zero or empty; both searches then return -1.
    if (row < 0 || !doiHotspots())
        return false;
    current = getCellValue(row, m_doiColumn);
    return isNonZero(current);
}

template <class Visit> void ModelTabular::forCountingDoiRows(int skip, Visit&& visit) const
{
    // Visits the counting rows of the row window in ascending order, skipping the given row; the
    // visitor stops the walk by returning false.
    const std::int64_t end = rowWindowEnd();
    for (int r = std::max(0, m_rowWindowFirst); r < end; ++r) {
        if (r == skip)
            continue;
        const variant_t v = getCellValue(r, m_doiColumn);
        if (isNonZero(v) && !visit(r, v))
            return;
    }
}

std::int64_t ModelTabular::rowWindowEnd() const
{
    // Rows past the data cannot be read even when the window was set for more.
    return std::min<std::int64_t>(std::int64_t(m_rowWindowFirst) + m_rowWindowCount, getDataRowCount());
}

// Both need values in the window and a row that is not already the target.
bool ModelTabular::canGoToLargestHotspot(int row) const
{
    const ColumnHotspotRows* record = doiHotspots();
    return record && record->hasValues && row != record->largestRow;
}

bool ModelTabular::canGoToSmallestHotspot(int row) const
{
    const ColumnHotspotRows* record = doiHotspots();
    return record && record->hasValues && row != record->smallestRow;
}

// The smallest row has nothing below it; the row must also lie in the window and hold a counting
// value. canGoToPreviousHotspot mirrors this with the largest row.
bool ModelTabular::canGoToNextHotspot(int row) const
{
    const ColumnHotspotRows* record = doiHotspots();
    return record && record->hasValues && row != record->smallestRow && row != -1 && isInRowWindow(row) &&
           doiValueCounts(row);
}

bool ModelTabular::canGoToPreviousHotspot(int row) const
{
    const ColumnHotspotRows* record = doiHotspots();
    return record && record->hasValues && row != record->largestRow && row != -1 && isInRowWindow(row) &&
           doiValueCounts(row);
}

void ModelTabular::updateSelectionTotals(const zindelgrid_61::ISelection* selection)
{
    // Every column's selection total is cleared first, so a null selection leaves all of them
    // empty.
    for (int c = 0; c < m_columns.getColumnCount(); ++c)
        m_columns.get(c)->m_selectionTotal = variant_t();
    if (selection) {
        const BulkRead bulk(*this);
        std::vector<int> metrics;
        for (int c = 0; c < m_columns.getColumnCount(); ++c)
            if (!isNonMetricColumn(c))
                metrics.push_back(c);
        int row = -1;
        // The selection is walked from -1, each selected row adding its value to each metric
        // column.
        while (selection->GetNextSelectedRow(row)) {
            for (int c : metrics) {
                Column* record = m_columns.get(c);
                record->m_selectionTotal = addValues(record->m_selectionTotal, getCellValue(row, c));
            }
        }
    }
    // Emitted in every case, so the footer is redrawn even when the selection was cleared.
    m_footerChanged.emit();
}

// Texts ----------------------------------------------------------------------------------------

namespace {

const ModelTabular::CommonMessageFunction kCatalogMessage = &vantri_1_4::getCommonMessage;
// Atomic so that the message function can be swapped with exchange while it is read.
std::atomic<ModelTabular::CommonMessageFunction> g_commonMessage{kCatalogMessage};

} // namespace

ModelTabular::CommonMessageFunction ModelTabular::setCommonMessageFunction(CommonMessageFunction function)
{
    // Null restores the catalog function; the previous function is returned so the caller can put
    // it back.
    return g_commonMessage.exchange(function ? function : kCatalogMessage);
}

std::wstring ModelTabular::GetCellText(int row, int column) const
{
    // Row -1 is the footer: the main column shows the number of selected rows through the message
    // function, metric columns their selection totals.
    if (row == -1) {
        const int main = GetMainColumn();
        if (main >= 0 && column == main) {
            const zindelgrid_61::IGridControl* control = m_gridControl.get();
            const int selected = control ? control->GetSelection().GetSelectedCount() : 0;
            return g_commonMessage.load()(L"%SelectedInfoText", SOVA_2_9::variant(std::int64_t(selected)),
                                          SOVA_2_9::variant(), SOVA_2_9::variant());
        }
        if (isNonMetricColumn(column))
            return std::wstring();
        const Column* record = m_columns.get(column);
        return record ? formatValue(record->m_selectionTotal, column) : std::wstring();
    }
    // Non-metric cells are empty here; a subclass that adds such columns gives their texts.
    if (isNonMetricColumn(column))
        return std::wstring();
    return formatValue(getCellValue(row, column), column);
}

int ModelTabular::GetCellAlignment(int /*row*/, int column) const
{
    return isNonMetricColumn(column) ? zindel_61::ALIGN_TEXT_CELL : zindel_61::ALIGN_NUMBER_CELL;
}

std::wstring ModelTabular::formatValue(const variant_t& value, int column) const
{
    // Zero and empty values show no text.
    if (!isNonZero(value))
        return std::wstring();
    std::wstring text;
    makeFormatter(column, nullptr).format(value, text);
    return text;
}

// Each TAB becomes four spaces regardless of position, so the text never gets shorter. Example:
// "a\tb" becomes "a    b", six characters.
std::wstring expandTabs(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'\t')
            out += L"    ";
        else
            out += c;
    }
    return out;
}

// Drawing --------------------------------------------------------------------------------------

ModelTabular::Formatter ModelTabular::makeFormatter(int column, zindel_61::IPainter* painter) const
{
    // The formatter takes the column's format, extremes, total and header type, and the maximum
    // shared by the time columns; a column without a record gets only the shared maximum.
    Formatter formatter;
    if (const Column* record = m_columns.get(column)) {
        formatter.setCurrentFormat(record->m_format);
        formatter.setMaxValue(record->m_greatest);
        formatter.setMinValue(record->m_least);
        formatter.setSumOfValues(record->m_total);
        formatter.setHeaderType(record->m_headerType);
    }
    formatter.setTotalMaxValue(m_totalMaximum);
    // The optimal number width needs a painter to measure with, so it is set only when drawing.
    if (painter)
        formatter.setNumericalOptimalWidth(formatter.calculateNumericalOptimalWidth(*painter));
    return formatter;
}

ModelTabular::Colour ModelTabular::findManipulator(const std::wstring& name) const
{
    // A manager is initialized from the result on every call; a failed initialization or a name
    // without a colour gives the default bar colour.
    tarn_1_18::ManipulatorManager manager;
    tarn_1_18::Rgb rgb;
    if (!manager.initialize(GetResult()) || !manager.getColor(name, rgb))
        return kDefaultBarColour;
    return Colour{rgb.red, rgb.green, rgb.blue, 255, 0};
}

bool ModelTabular::prepareBarColumn(int column, std::vector<Colour>& colours, std::vector<std::wstring>& names,
                                    int& sortedChild) const
{
    // Non-graphical columns and the no-legend kind get no legend; colours and names are filled
    // only past this test.
    if (!Formatter::isGraphicalFormat(getColumnFormat(column)) || getColumnKind(column) == kNoLegendKind)
        return false;
    const zindelgrid_61::IGridControl* control = m_gridControl.get();
    const int sortColumn = control ? control->GetSortColumn() : -1;
    const tarn_1_18::Result* result = GetResult();
    const std::vector<int> children = m_columns.getNextLevelChildren(column);
    // Names use the result's display name, or the internal name when it is empty; sortedChild
    // becomes the index among the children of the grid's sort column.
    for (std::size_t j = 0; j < children.size(); ++j) {
        const std::wstring internal = m_columns.getInternalName(children[j]);
        const std::wstring display = result ? result->get_escaped_tarn_display_name(internal) : std::wstring();
        names.push_back(display.empty() ? internal : display);
        colours.push_back(findManipulator(internal));
        if (sortColumn >= 0 && children[j] == sortColumn)
            sortedChild = int(j);
    }
    // A legend needs at least two children whose colours are not all the same.
    if (colours.size() < 2)
        return false;
    return std::any_of(colours.begin() + 1, colours.end(), [&](const Colour& c) { return !(c == colours.front()); });
}

void ModelTabular::GetCellStyle(int row, int column, zindel_61::TextStyle& style, ulmo::_color& textColour,
                                ulmo::_color& backColour, int state)
{
    // The base style comes first; the main column's font and the out-of-window text colour are
    // laid over it.
    CommonGridPane<int>::GetCellStyle(row, column, style, textColour, backColour, state);
    const int main = GetMainColumn();
    if (main >= 0 && column == main)
        style = m_mainColumnStyle;
    // Selected rows keep the selection colours even outside the window.
    if (!(state & STATE_SELECTED) && !isInRowWindow(row))
        textColour = m_outOfWindowTextColour;
}

void ModelTabular::GetCellIndent(int /*row*/, int column, int /*state*/, double& indent)
{
    const int main = GetMainColumn();
    if (main >= 0 && column == main)
        indent += kMainColumnIndent;
}

void ModelTabular::DrawCellDecoration(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int row,
                                      int column, int state, bool& drawDefault)
{
    CommonGridPane<int>::DrawCellDecoration(painter, rect, row, column, state, drawDefault);
    const int main = GetMainColumn();
    // The target mark is drawn at the left of the main column, centred vertically: a cell from 20
    // to 40 puts the top of the 12-pixel mark at 24.
    if (main >= 0 && column == main && row >= 0 && row == m_targetRow)
        painter.DrawXPM(m_targetMark, rect.left, (rect.top + rect.bottom - kTargetMarkHeight) / 2, 0, 0, -1, -1);
}

void ModelTabular::DrawCell(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int row, int column,
                            int state, bool& drawDefault)
{
    // Non-metric, unknown and non-graphical columns are drawn as text by the grid.
    if (isNonMetricColumn(column) || !m_columns.get(column) || !Formatter::isGraphicalFormat(getColumnFormat(column))) {
        drawDefault = true;
        return;
    }
    drawDefault = false;
    const variant_t value = getCellValue(row, column);
    // A zero or empty value leaves the cell blank: neither a bar nor the default text is drawn.
    if (!isNonZero(value))
        return;
    Formatter formatter = makeFormatter(column, &painter);
    const bool selected = (state & STATE_SELECTED) != 0;
    if (!isInRowWindow(row))
        formatter.setLightnessPercent(kOutOfWindowLightness);

    const std::vector<int> children = m_columns.getNextLevelChildren(column);
    // Children with at least one colour of their own are drawn as one stacked bar of the
    // children's values; otherwise the column is drawn as a single bar.
    if (!children.empty()) {
        std::vector<Colour> colours;
        std::vector<variant_t> values;
        for (int child : children) {
            colours.push_back(findManipulator(m_columns.getInternalName(child)));
            values.push_back(getCellValue(row, child));
        }
        if (std::any_of(colours.begin(), colours.end(), [](const Colour& c) { return !(c == kDefaultBarColour); })) {
            formatter.format(values, painter, rect, colours, selected);
            // The lightness is put back to -1 after each bar.
            formatter.setLightnessPercent(-1);
            return;
        }
    }
    // One bar, in the colour of the column or of its nearest ancestor that has one.
    Colour colour = findManipulator(m_columns.getInternalName(column));
    for (int c = m_columns.getParent(column); colour == kDefaultBarColour && c != -1; c = m_columns.getParent(c))
        colour = findManipulator(m_columns.getInternalName(c));
    formatter.format(value, painter, rect, colour, selected);
    formatter.setLightnessPercent(-1);
}

void ModelTabular::DrawHeaderCell(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect,
                                  const zindelgrid_61::IHeaderVisItem& cell, zindelgrid_61::IHeaderDrawer& drawer,
                                  bool& drawDefault)
{
    const int column = cell.GetColumn();
    // Negative or unknown columns are left to the grid's default drawing.
    if (column < 0 || !m_columns.get(column)) {
        drawDefault = true;
        return;
    }
    drawer.DrawDefaultParts(painter, rect, cell);
    drawer.DrawFirstArea(painter, drawer.GetFirstArea(rect, cell), cell);
    ulmo::rectangle<double> content = drawer.GetContentArea(rect, cell);
    if (!isNonMetricColumn(column)) {
        const Formatter formatter = makeFormatter(column, nullptr);
        // The data-of-interest icon is drawn on that column, and on a folded column when the
        // column lies anywhere below it.
        const bool folded = cell.GetKind() == zindelgrid_61::IHeaderVisItem::KIND_FOLDED;
        bool showsDoi = m_doiColumn >= 0 && column == m_doiColumn;
        if (!showsDoi && folded && m_doiColumn >= 0) {
            const std::vector<int> below = m_columns.getAllChildren(column);
            showsDoi = std::find(below.begin(), below.end(), m_doiColumn) != below.end();
        }
        if (showsDoi) {
            // The icon takes its width from the right of the content area, so the header text does
            // not run under it.
            content.right -= kDoiIconWidth;
            painter.DrawXPM(m_doiIcon, content.right, content.top + kDoiIconTop, 0, 0, -1, -1);
        }
        std::vector<Colour> colours;
        std::vector<std::wstring> names;
        int sortedChild = -1;
        if (folded && prepareBarColumn(column, colours, names, sortedChild)) {
            // The legend takes the bottom third of the content: a content area 30 pixels high
            // keeps 20 for the header text.
            const double third = content.height() / 3;
            const ulmo::rectangle<double> legend{content.left, content.bottom - third, content.right, content.bottom};
            formatter.drawColumnLegend(painter, legend, names, colours, -1);
            content.bottom -= third;
        }
    }
    drawer.DrawContent(painter, content, cell);
    drawDefault = false;
}

void ModelTabular::OnSetColumnOptimalWidth(int position)
{
    // Without a header there are no positions to map.
    if (!m_header)
        return;
    const int column = m_header->GetModelIndex(position);
    if (column < 0)
        return;
    const int main = GetMainColumn();
    // The main column always gets the fixed width and other non-metric columns their optimal
    // width; metric columns are not changed here.
    if (column == main)
        m_header->SetColumnWidth(position, kMainColumnWidth);
    else if (isNonMetricColumn(column))
        m_header->SetColumnWidth(position, m_header->GetColumnOptimalWidth(position, false));
}

} // namespace brisel_2_9
