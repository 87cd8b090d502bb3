// Column widths: the grid hands the resizing model its header (IHeader) and the available width
// when it lays out (Init), and asks it for a column's width when the user double-clicks a header
// border (OnSetColumnOptimalWidth) and whether a column may be resized or moved. Columns here are
// header positions (the visible columns in display order) unless a name says model column.
#pragma once

namespace zindelgrid_61 {

class IResizingModel {
public:
    // The grid's header as the resizing model sees it. Positions run 0 .. GetColumnCount() - 1
    // over the visible columns in display order.
    class IHeader {
    public:
        virtual ~IHeader();
        virtual int GetColumnCount() const = 0;
        virtual void SetColumnWidth(int position, int width) = 0;
        virtual int GetColumnWidth(int position) const = 0;
        // The width the column's content needs (header and visible rows). The models pass false;
        // true would also sample rows outside the view.
        virtual int GetColumnOptimalWidth(int position, bool allRows) const = 0;
        // The model column shown at position; -1 for none.
        virtual int GetModelIndex(int position) const = 0;
        // The position of a model column; -1 for a column that is not shown.
        virtual int GetVisibleIndex(int modelColumn) const = 0;
    };

    virtual ~IResizingModel();
    // Keeps the header (not owned; the grid keeps it alive while the model is installed) and
    // distributes the initial widths over width pixels (OnInitInt).
    virtual void Init(IHeader* header, int width) = 0;
    // The available width changed from oldWidth to width.
    virtual void Update(int width, int oldWidth) = 0;
    // Reserved for the grid control; the kit's defaults do nothing.
    virtual void ResizingHook3() = 0;
    virtual void ResizingHook4(int) = 0;
    virtual bool IsColumnResizable(int position) const = 0;
    // Whether the column at position may be dragged to newPosition.
    virtual bool IsColumnMovable(int position, int newPosition) const = 0;
    virtual void ResizingHook7(int, int) = 0;
    // Gives the column at position the width its format and content ask for.
    virtual void OnSetColumnOptimalWidth(int position) = 0;
    // Fixed columns (by model column) can be neither resized nor moved.
    virtual void AddFixedColumn(int modelColumn) = 0;
    virtual void ClearFixedColumns() = 0;
    // The initial widths; Init calls it. Nothing without a header.
    virtual void OnInitInt(IHeader* header, int width) = 0;
};

} // namespace zindelgrid_61
