// The base of every grid model of the module (ModelTabular, and through it ModelSource and
// ModelAssembly): the kit's hierarchical row model and its four default sub-models in one object,
// joined to the pane's column tree, the header tree the grid shows, a formatter, the data of
// interest, the results the view shows and the grid control that shows the model. The sub-panes
// hand the object to the grid control as its grid, footer, drawing and resizing model and call the
// column commands (format, hide, show all). GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "olmix/sptr.h"
#include "stavro/session_storage.h"
#include "vantri/column_hierarchy.h"
#include "vantri/doi_descriptor.h"
#include "vantri/formatter.h"
#include "zindel/c_header_vis_model.h"
#include "zindel/def_drawing_model.h"
#include "zindel/def_footer_model.h"
#include "zindel/def_tooltip_model.h"
#include "zindel/grid_control_ptr.h"
#include "zindel/hierarchical_model.h"
#include "zindel/optimal_width_resizing_model.h"
#include "zindel/xpm_image.h"

namespace tarn_1_18 {
class Result;
}

namespace vantri_1_4 {

class StorageParser;

// The group of an engine column header type: 0 for types 0 and 1 (text, numbers), 1 for 2 and 4
// (time), 2 for 3 and 5 (counts, quantities), 3 for 7, -1 for 6 and anything else.
int columnTypeGroup(int headerType);

template <class Item> class CommonGridPane;

template <>
class CommonGridPane<int> : public zindelgrid_61::CHierarchicalModel<int>,
                            public zindelgrid_61::CDefFooterModel,
                            public zindelgrid_61::CDefDrawingModel,
                            public zindelgrid_61::COptimalWidthResizingModel,
                            public zindelgrid_61::CDefTooltipModel {
public:
    // An empty model: no rows, no columns, no results, no grid control; doi is kept as given.
    explicit CommonGridPane(const DoiDescriptor& doi);
    // Deletes the grid control when it still exists, then everything else; deleting the object
    // through any of its five interfaces destroys it once.
    ~CommonGridPane() override;

    // Main table.
    int GetColumnCount() const override { return m_columns.getColumnCount(); }
    // Empty for the main column; otherwise the column tree's caption through localizeCaption with
    // the column's kind flags (0 without a record).
    std::wstring GetColumnCaption(int column) const override;
    // The caption (through the virtual GetColumnCaption, so a view's own captions count).
    std::wstring GetColumnTooltip(int column) const override { return GetColumnCaption(column); }
    int GetColumnImage(int /*column*/) const override { return -1; }
    int GetColumnAlignment(int /*column*/) const override { return zindel_61::ALIGN_HEADER_CELL; }
    int GetCellImage(int /*row*/, int /*column*/) const override { return -1; }
    // 33 when the column's header type is in group 0, 34 otherwise (a column without a record
    // too); the row is not read.
    int GetCellAlignment(int row, int column) const override;
    // Empties the column tree, the header tree and the rows; announces nothing. The DOI column,
    // the results and the grid control stay.
    void Clear() override;

    // The column the target mark and the main-column style go to; -1 here, the views answer
    // their text column.
    virtual int GetMainColumn() const { return -1; }
    // Sets the format of the column and its siblings, gives those that are shown their width for
    // it (OnSetColumnOptimalWidth, when the resizing model has a header), announces the rows and
    // has the grid update. Without a grid control only the formats change and the answer is false.
    virtual bool SetColumnFormat(int column, const std::wstring& format);
    // Reads the header back into the column tree, hides the column, refills the header and
    // re-installs the model in its grid (SetModel, ExpandLastColumn(false)), then
    // notifyModelChanged. False when the column was hidden already (or does not exist), and
    // without a grid control (the column is hidden all the same, nothing is re-installed).
    virtual bool HideColumn(int column);
    // As HideColumn, making every column visible; re-installs even when nothing was hidden.
    // False without a grid control.
    virtual bool ShowAllColumns();
    // The single result when set, else the first result; null before a context.
    virtual tarn_1_18::Result* GetResult() const { return m_result ? m_result : m_firstResult; }
    // Null here; ModelTabular answers its context's parser.
    virtual const StorageParser* GetStorageParser() const { return nullptr; }

    // The column's current format; empty when the tree has no such column.
    std::wstring getColumnFormat(int column) const;
    // Emits m_rowsChanged, then m_gridChanged, and has the grid update (UPDATE_ROWS); false, and
    // nothing emitted, without a grid control.
    bool notifyModelChanged();
    // Rewrites a caption for display: each ":"-separated part through the catalog of
    // configuration type 2, then the result's display name of the part, then the part itself;
    // in difference mode the ":" + common "%Result 1" / "%Result 2" designation of a column of
    // exactly flags 16 / 32 becomes ": " + that result's name. Empty stays empty.
    void localizeCaption(std::wstring& caption, int flags) const;

    // Footer: the footer row is row -1 of the main table.
    std::wstring GetFooterText(int column) const override { return GetCellText(-1, column); }
    int GetFooterAlignment(int /*column*/) const override { return zindel_61::ALIGN_NUMBER_CELL; }

    // Drawing: the DOI column's unselected cells get the formatter's DOI colour as background.
    void GetCellStyle(int row, int column, zindel_61::TextStyle& style, ulmo::_color& textColour,
                      ulmo::_color& backColour, int state) override;
    // Both fill rect with system colour 1 and clear drawDefault.
    void DrawAreaBackground1(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int, int,
                             bool& drawDefault) override;
    void DrawAreaBackground2(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int, int,
                             bool& drawDefault) override;

    // Resizing, by header position: the model column shown there (IHeader::GetModelIndex; nothing
    // for -1) gets its width by format: "Bar" kBarWidth (80), "TimeAndBar", "CountsAndBar" and
    // "PercentsAndBar" the header's optimal width plus 80, any other the optimal width but at
    // least 40. Nothing without a header.
    void OnSetColumnOptimalWidth(int position) override;
    // OnSetColumnOptimalWidth for every position in order; then, when the main column is shown,
    // it gets the width the others leave of width (summed in 64 bits), but at least 200.
    void OnInitInt(IHeader* header, int width) override;

protected:
    // Rebuilds the header tree from the column tree and re-installs the model in its grid.
    // False without a grid control.
    bool reinstallModel();

    tarn_1_18::Result* m_result = nullptr;
    tarn_1_18::Result* m_firstResult = nullptr;
    tarn_1_18::Result* m_secondResult = nullptr;
    std::wstring m_firstResultName;
    std::wstring m_secondResultName;
    // Owned: deleted with the model unless its window went first.
    zindelgrid_61::GridControlPtr m_gridControl;
    std::unique_ptr<Formatter> m_formatter;
    olmix2::sptr_t<stavro::ISessionStorageAccessor> m_storageAccessor;
    zindelgrid_61::CHeaderVisModel m_headerModel;
    ColumnHierarchy m_columns;
    int m_doiColumn = -1;
    DoiDescriptor m_doi;
    zindel_61::XPMImage m_doiIcon;
};

} // namespace vantri_1_4
