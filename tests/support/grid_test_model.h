// A small grid model on the kit's templates for the grid control's tests and benchmark: a row per
// item, columns "Line" (numbers), "Source" (text, the main column), "Time" (drawn as a bar on a
// known background), and "Count" and "Self" under a group "Metrics"; a footer; optional child
// rows, a sort by "Count", and counters of what the grid asked. Header-only; link with zindel.
#pragma once

#include <algorithm>
#include <set>
#include <string>

#include "zindel/alignment.h"
#include "zindel/c_header_vis_model.h"
#include "zindel/def_drawing_model.h"
#include "zindel/def_footer_model.h"
#include "zindel/hierarchical_model.h"
#include "zindel/optimal_width_resizing_model.h"

namespace brisel_test {

class GridTestModel : public zindelgrid_61::CHierarchicalModel<int>,
                      public zindelgrid_61::CDefFooterModel,
                      public zindelgrid_61::CDefDrawingModel,
                      public zindelgrid_61::COptimalWidthResizingModel {
public:
    enum column_t { COL_LINE = 0, COL_SOURCE = 1, COL_TIME = 2, COL_COUNT = 3, COL_SELF = 4, COL_METRICS = 5 };
    static constexpr int kColumns = 6;
    // Unselected "Time" cells are painted in this colour, their bars in the other.
    static constexpr ulmo::_color kTimeBackground{255, 236, 179, 255, 0};
    static constexpr ulmo::_color kBarColour{52, 115, 212, 255, 0};
    // Items at or above it are child rows.
    static constexpr int kChildBase = 1000000;

    explicit GridTestModel(int rows = 100) { fill(rows); }

    // Rows 0 .. rows - 1, one top-level item each; the items in expandable have two children.
    void fill(int rows, std::set<int> expandable = {})
    {
        m_rowCount = rows;
        m_expandable = std::move(expandable);
        fillRoot(-1);
        m_header.RemoveAllChildren();
        m_header.AddChild(zindelgrid_61::CHeaderVisItem(COL_LINE, 0));
        m_header.AddChild(zindelgrid_61::CHeaderVisItem(COL_SOURCE, 0));
        m_header.AddChild(zindelgrid_61::CHeaderVisItem(COL_TIME, 0));
        zindelgrid_61::CHeaderVisItem& metrics =
            m_header.AddChild(zindelgrid_61::CHeaderVisItem(COL_METRICS, zindelgrid_61::IHeaderVisItem::KIND_GROUP));
        metrics.AddChild(zindelgrid_61::CHeaderVisItem(COL_COUNT, 0));
        metrics.AddChild(zindelgrid_61::CHeaderVisItem(COL_SELF, 0));
    }

    // The "Time" value of an item, 0 .. 99: row 0 has 50.
    static int timeOf(int item) { return (item * 37 + 50) % 100; }
    static int countOf(int item) { return (item * 13) % 50; }

    int itemOf(int row) const
    {
        const zindelfrw_61::HierarchyNode* node = GetRowNode(row);
        return node ? node->item : -1;
    }

    int FillChildren(const int& parent) override
    {
        if (parent < 0) {
            for (int item = 0; item < m_rowCount; ++item)
                AddChildItem(item, m_expandable.count(item) > 0);
            return m_rowCount;
        }
        AddChildItem(kChildBase + parent * 2);
        AddChildItem(kChildBase + parent * 2 + 1);
        return 2;
    }
    bool CompareItemsByColumn(const int& a, const int& b, int column, bool ascending) const override
    {
        if (column != COL_COUNT)
            return false;
        return ascending ? countOf(a) < countOf(b) : countOf(a) > countOf(b);
    }

    int GetColumnCount() const override { return kColumns; }
    std::wstring GetColumnCaption(int column) const override
    {
        ++m_captionCalls;
        static const wchar_t* const captions[kColumns] = {L"Line", L"Source", L"Time", L"Count", L"Self", L"Metrics"};
        return column >= 0 && column < kColumns ? captions[column] : L"";
    }
    std::wstring GetColumnTooltip(int column) const override { return L"about " + GetColumnCaption(column); }
    int GetColumnImage(int) const override { return -1; }
    int GetColumnAlignment(int) const override { return zindel_61::ALIGN_HEADER_CELL; }
    std::wstring GetCellText(int row, int column) const override
    {
        ++m_cellTextCalls;
        if (row == -1)
            return footerText(column);
        const int item = itemOf(row);
        if (item < 0)
            return {};
        if (item >= kChildBase)
            return column == COL_SOURCE ? L"child " + std::to_wstring(item - kChildBase) : L"";
        switch (column) {
        case COL_LINE:
            return std::to_wstring(item + 1);
        case COL_SOURCE:
            return L"source line " + std::to_wstring(item + 1) +
                   (item % 7 == 3 ? L" // a comment that runs on beyond the width of its column" : L"");
        case COL_TIME:
            return std::to_wstring(timeOf(item)) + L".0";
        case COL_COUNT:
            return std::to_wstring(countOf(item));
        case COL_SELF:
            return std::to_wstring(item % 10);
        default:
            return {};
        }
    }
    int GetCellImage(int, int) const override { return -1; }
    int GetCellAlignment(int, int column) const override
    {
        return column == COL_SOURCE ? zindel_61::ALIGN_TEXT_CELL : zindel_61::ALIGN_NUMBER_CELL;
    }

    std::wstring GetFooterText(int column) const override
    {
        ++m_footerCalls;
        return footerText(column);
    }

    void GetCellStyle(int, int column, zindel_61::TextStyle& style, ulmo::_color&, ulmo::_color& back,
                      int state) override
    {
        if (column == COL_TIME && !(state & STATE_SELECTED))
            back = kTimeBackground;
        if (column == COL_SOURCE)
            style.m_family = zindel_61::TextStyle::FAMILY_FIXED;
    }
    // The "Time" bar: from 2 pixels inside the left edge, timeOf percent of the cell's width less
    // 4, 3 pixels below the top to 3 above the bottom; no text.
    void DrawCell(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int row, int column, int,
                  bool& drawDefault) override
    {
        ++m_drawCellCalls;
        m_drawnRows.insert(row);
        drawDefault = true;
        if (column != COL_TIME || itemOf(row) < 0 || itemOf(row) >= kChildBase)
            return;
        drawDefault = false;
        const double width = (rect.width() - 4) * timeOf(itemOf(row)) / 100.0;
        painter.SetBrush(kBarColour, zindel_61::IPainter::BRUSH_SOLID);
        painter.FillRect(rect.left + 2, rect.top + 3, rect.left + 2 + width, rect.bottom - 3);
    }

    void resetCounters() const
    {
        m_cellTextCalls = 0;
        m_captionCalls = 0;
        m_footerCalls = 0;
        m_drawCellCalls = 0;
        m_drawnRows.clear();
    }

    zindelgrid_61::CHeaderVisModel m_header;
    int m_rowCount = 0;
    std::set<int> m_expandable;
    mutable long m_cellTextCalls = 0;
    mutable long m_captionCalls = 0;
    mutable long m_footerCalls = 0;
    mutable long m_drawCellCalls = 0;
    mutable std::set<int> m_drawnRows;

private:
    std::wstring footerText(int column) const
    {
        switch (column) {
        case COL_SOURCE:
            return L"Total";
        case COL_TIME:
            return L"T" + std::to_wstring(m_rowCount);
        case COL_COUNT:
            return L"C" + std::to_wstring(m_rowCount);
        default:
            return {};
        }
    }
};

} // namespace brisel_test
