// The grid model behind every tabular sub-pane (the source and assembly models derive from it):
// record-set fields bound to the column tree, cell values and texts, row window and target row, the
// data of interest, hotspots, extremes, selection totals and the drawing of cells and headers.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/sptr.h"
#include "model/common_grid_pane.h"
#include "model/model_context.h"
#include "olmix/variant.h"
#include "quor/number_column.h"
#include "quor/record_set.h"
#include "sova/catalog.h"
#include "vantri/formatter.h"
#include "zindel/selection.h"
#include "zindel/text_style.h"
#include "zindel/xpm_image.h"

namespace brisel_2_9 {

// Where the hotspot walk over one column's values starts and ends inside the row window.
struct ColumnHotspotRows {
    // Some row of the window holds a value that counts (non-zero).
    bool hasValues = false;
    // The first row of the greatest counting value; -1 when none.
    int largestRow = -1;
    // The last row of the least counting value; -1 when none.
    int smallestRow = -1;
};

class ModelTabular : public vantri_1_4::CommonGridPane<int> {
public:
    using Colour = vantri_1_4::Colour;
    using ColumnHierarchy = vantri_1_4::ColumnHierarchy;
    using DoiDescriptor = vantri_1_4::DoiDescriptor;
    using Formatter = vantri_1_4::Formatter;
    using StorageParser = vantri_1_4::StorageParser;
    using IRecordSet = quor4_2::IRecordSet;
    using variant_t = olmix2::variant_t;

    // Bars and legend entries of a metric without a colour of its own.
    static constexpr Colour kDefaultBarColour{52, 115, 212, 255, 0};

    // No rows, no columns, no record set; the row window (0, 0) holds no row, no target row.
    ModelTabular();
    ~ModelTabular() override;

    // Context and data -----------------------------------------------------------------------

    // Takes the grid control (owned from now on), the parser, the storage and the results. A
    // second result makes a difference view: both results and their descriptions are kept and
    // the single result stays null; otherwise only the single result is set.
    void setContext(ModelContext context);
    // Installs a copy of the column set without the columns the models drop (kind bit 2, or a
    // column type other than time, count or quantity), then lets the view add its own columns.
    void setColumnHierarchy(const ColumnHierarchy& columns);
    // Takes the data record set, binds its fields to the columns and adds up the column totals over
    // the totals record set. Either may be null. Rows, window, target, hotspots and extremes stay.
    void loadData(sptr_t<IRecordSet> data, sptr_t<IRecordSet> totals);
    // One entry per column: the index of the field of records that feeds it, or -1. A field
    // without a wide-text name or a header type feeds nothing; of fields that find the same
    // column the last one wins.
    std::vector<int>& buildFieldColumnMap(std::vector<int>& map, sptr_t<IRecordSet> records) const;
    // The first column whose plain internal name is the field path's column key and whose header
    // type fits (in a difference view, or before a context, 0 and 1 fit each other); -1 when none.
    int findColumnForFieldPath(const std::wstring& path, int headerType) const;
    // The value of a cell of records read through fieldMap: a parent column's value is the sum of
    // its children's; empty without records, or for a column without a field. The assembly view
    // maps its grid rows to records first.
    virtual variant_t readCellValue(const sptr_t<IRecordSet>& records, const std::vector<int>& fieldMap, int row,
                                    unsigned column) const;
    // readCellValue of the model's own record set.
    variant_t getCellValue(int row, int column) const;
    // Of the rows [first, end), the first holding the greatest counting (non-zero) value that
    // readCellValue gives for the column; -1 when no value counts. The column tree and the fields
    // of records are looked up once for the whole pass, and a long run of rows is read in pieces
    // side by side.
    int findGreatestRow(const sptr_t<IRecordSet>& records, const std::vector<int>& fieldMap, int column, int first,
                        int end) const;
    variant_t getCellExtraValue(int /*row*/, int /*column*/) const { return variant_t(); }
    const StorageParser* GetStorageParser() const override { return m_storageParser; }
    // Points the model at another parser, keeping owner (the counted object holding it) alive
    // in place of the previous one.
    void setStorageParser(const StorageParser* parser, sptr_t<object_interface_t> owner);
    // The binding for the debug log: columns, fields, mapping and every cell.
    std::wstring dumpColumnHierarchy() const;

    // Rows ------------------------------------------------------------------------------------

    // Empties the row tree and fills it again with one row per data row; answers the row count.
    int rebuildRows();
    // The root item of the row tree: -1.
    virtual bool getRootItem(int& item) const;
    // Limits navigation and the in-window colours to [first, first + count) of the data rows as
    // they are now; a first row outside them or a count below 1 means all rows, a window past the
    // last row ends there.
    void setRowWindow(int first, int count);
    int getRowWindowFirst() const { return m_rowWindowFirst; }
    int getRowWindowCount() const { return m_rowWindowCount; }
    // The row drawn with the target mark; -1 for none.
    int getTargetRow() const { return m_targetRow; }
    void setTargetRow(int row) { m_targetRow = row; }
    ColumnHierarchy& getColumnHierarchy() { return m_columns; }
    zindelgrid_61::CHeaderVisModel& getHeaderModel() { return m_headerModel; }

    // Data of interest ------------------------------------------------------------------------

    // The DOI column becomes the column the descriptor names, column 0 when it names none.
    void setDoi(const DoiDescriptor& doi);
    // The descriptor of the DOI column; not valid when the column cannot be described.
    DoiDescriptor getDoi() const;
    // Makes the column the DOI column unless its header type is 7 (or it has no record, which
    // answers -1); answers the header type.
    int selectDoiColumn(int column);
    int getDoiColumn() const { return m_doiColumn; }
    // Describes the column; false (descriptor untouched before the column type is known, not
    // valid after) when it cannot be described.
    bool makeDoiForColumn(DoiDescriptor& out, int column) const;
    // The column the descriptor names, or -1.
    int findDoiColumn(DoiDescriptor doi) const;
    // The group of the column's header type (vantri_1_4::columnTypeGroup); -1 without a record.
    int getColumnGroup(int column) const;
    // The column's kind flags; 0 without a record.
    int getColumnKind(int column) const;

    // Hotspots and statistics -----------------------------------------------------------------

    // Per column, the greatest and least counting values of the row window.
    void computeHotspotRows();
    // The rows of the DOI column's greatest and least counting values; -1 when there are none
    // (or the DOI column has no hotspot record yet).
    int getLargestHotspot() const;
    int getSmallestHotspot() const;
    // The next (previous) row of the hotspot order: the window's rows with a counting DOI value,
    // greatest value first, equal values by row. -1 when there is none.
    int findNextHotspot(int row) const;
    int findPreviousHotspot(int row) const;
    bool canGoToLargestHotspot(int row) const;
    bool canGoToSmallestHotspot(int row) const;
    bool canGoToNextHotspot(int row) const;
    bool canGoToPreviousHotspot(int row) const;
    // Greatest and least counting values of every metric top-level column over all rows, set on
    // it and its descendants; the shared bar scale of the time columns; the column totals copied
    // into the column records.
    void computeColumnExtremes();
    // Both of the above, reading each cell once.
    void computeStatistics();
    // Every column's selection total over the selected rows (all empty for no selection), then
    // the footer is told to repaint.
    void updateSelectionTotals(const zindelgrid_61::ISelection* selection);

    // Texts -----------------------------------------------------------------------------------

    // Row -1 is the footer: the main column says how many rows are selected, metric columns show
    // their selection totals. Non-metric columns are empty here (the views answer their own).
    std::wstring GetCellText(int row, int column) const override;
    // The common catalog's lookup behind the footer's selection text (vantri_1_4::getCommonMessage);
    // null restores it. A test sees through it what the model passes to the catalog.
    using CommonMessageFunction = std::wstring (*)(const std::wstring& key, const SOVA_2_9::variant& first,
                                                   const SOVA_2_9::variant& second, const SOVA_2_9::variant& third);
    static CommonMessageFunction setCommonMessageFunction(CommonMessageFunction function);
    // 33 for the view's own text columns, 34 for metric columns.
    int GetCellAlignment(int row, int column) const override;
    // Rows keep the order of the data.
    void SortByColumn(int /*column*/, bool /*ascending*/) override {}
    void FooterHook4(int, int) override {}
    // The value as the column's format writes it; empty for an empty or zero value.
    std::wstring formatValue(const variant_t& value, int column) const;

    // Drawing ---------------------------------------------------------------------------------

    // A formatter set up with the column's format, extremes, total, header type and the total
    // maximum; with a painter also its numerical optimal width.
    Formatter makeFormatter(int column, zindel_61::IPainter* painter) const;
    // The colour the result keeps for the metric of that internal name; kDefaultBarColour when it
    // has none, or without a result.
    Colour findManipulator(const std::wstring& name) const;
    // The legend of a bar column: per child its display name and colour, and the child the grid
    // is sorted by (sortedChild, left as it is when none). True when the column is shown in a bar
    // format, its kind is not exactly 64 and at least two children differ in colour.
    bool prepareBarColumn(int column, std::vector<Colour>& colours, std::vector<std::wstring>& names,
                          int& sortedChild) const;

    void GetCellStyle(int row, int column, zindel_61::TextStyle& style, ulmo::_color& textColour,
                      ulmo::_color& backColour, int state) override;
    void GetCellIndent(int row, int column, int state, double& indent) override;
    void DrawCellDecoration(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int row, int column,
                            int state, bool& drawDefault) override;
    void DrawCell(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int row, int column, int state,
                  bool& drawDefault) override;
    void DrawHeaderCell(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect,
                        const zindelgrid_61::IHeaderVisItem& cell, zindelgrid_61::IHeaderDrawer& drawer,
                        bool& drawDefault) override;
    // By header position: the main column 200 pixels, the view's other own columns their optimal
    // width; metric columns keep theirs.
    void OnSetColumnOptimalWidth(int position) override;

    // The views -------------------------------------------------------------------------------

    virtual int getDataRowCount() const = 0;
    // True for the view's own text columns (line number and source, address and instruction).
    virtual bool isNonMetricColumn(int column) const = 0;
    // Inserts the view's own columns into the installed column set.
    virtual void addViewColumns(ColumnHierarchy& columns) = 0;

protected:
    // One child row per data row under the fill parent.
    int FillChildren(const int& parentItem) override;

private:
    class BulkRead;

    // This class's read, without the views' row mapping: the totals and the parent sums use it.
    variant_t readValue(const sptr_t<IRecordSet>& records, const std::vector<int>& fieldMap, int row,
                        unsigned column) const;
    bool isInRowWindow(int row) const;
    // The hotspots of the row window, the extremes of all rows, or both in one pass.
    void computeStatistics(bool hotspots, bool extremes);
    // The DOI column's hotspot record; null when it has none.
    const ColumnHotspotRows* doiHotspots() const;
    bool doiValueCounts(int row) const;
    // Where a next or previous move from row starts: false when it cannot (no row, no hotspot
    // record, a value that does not count).
    bool hotspotStart(int row, variant_t& current) const;
    // visit(row, value) for the window's rows other than skip whose DOI value counts, in row
    // order, until visit answers false.
    template <class Visit> void forCountingDoiRows(int skip, Visit&& visit) const;
    // The end of the row window, no further than the data rows.
    std::int64_t rowWindowEnd() const;

    zindel_61::TextStyle m_mainColumnStyle;
    Colour m_outOfWindowTextColour;
    variant_t m_totalMaximum;
    zindel_61::XPMImage m_targetMark;
    std::vector<variant_t> m_columnTotals;
    std::vector<ColumnHotspotRows> m_hotspotRows;
    int m_rowWindowFirst = 0;
    int m_rowWindowCount = 0;
    int m_targetRow = -1;
    sptr_t<IRecordSet> m_recordSet;
    std::vector<int> m_fieldMap;
    // The owner goes after the pointer into it.
    sptr_t<object_interface_t> m_storageParserOwner;
    const StorageParser* m_storageParser = nullptr;
    // The fields of m_recordSet by index, fetched once per load: a record set may build a field
    // object on every getField.
    std::vector<sptr_t<quor4_2::IField>> m_fields;
    // While a pass over many cells runs (BulkRead), per column its children and the field of
    // m_recordSet it reads, so that a cell does not walk the column tree or the map.
    struct BulkColumn {
        std::vector<int> children;
        const quor4_2::IField* field = nullptr;
        // The field's numbers read straight from the provider's table, where it has one.
        quor4_2::NumberColumn numbers;
    };
    mutable const std::vector<BulkColumn>* m_bulk = nullptr;
    // During such a pass over another record set: that set, its fields by index and their numbers.
    mutable const IRecordSet* m_bulkRecords = nullptr;
    mutable const std::vector<sptr_t<quor4_2::IField>>* m_bulkFields = nullptr;
    mutable const std::vector<quor4_2::NumberColumn>* m_bulkNumbers = nullptr;
};

// Writes the descriptor for the debug log: "doi {", its valid flag, column type, current level,
// level count and each level's table, display column and value, then "\n}".
std::wostream& dumpDoiDescriptor(std::wostream& out, const vantri_1_4::DoiDescriptor& doi);

// The text with every TAB replaced by four spaces.
std::wstring expandTabs(const std::wstring& text);

} // namespace brisel_2_9
