// One node of the grid's visible header tree: a column, or a group of columns. The root of a
// header (IHeaderVisModel) is a group of kind 0 with column -1 and no parent. The grid flattens
// the tree to one label row: the KIND_COLUMN leaves and the KIND_FOLDED groups, in tree order;
// the children of a KIND_GROUP are shown in its place. The export and the clipboard copy walk the
// same tree; ColumnHierarchy::fillToDataModel/fillFromDataModel write and read it.
#pragma once

namespace zindelgrid_61 {

class IHeaderVisItem {
public:
    enum kind_t {
        KIND_COLUMN = 0, // a column (the root too, with column -1)
        KIND_GROUP = 1,  // a column whose child columns are shown in its place
        KIND_FOLDED = 2, // a column shown with its child columns folded into it
    };

    virtual ~IHeaderVisItem();
    // The model column; -1 for the root.
    virtual int GetColumn() const = 0;
    virtual void SetColumn(int column) = 0;
    virtual int GetKind() const = 0;
    virtual void SetKind(int kind) = 0;
    // Reserved for the grid control; defaults 0, no effect, -1.
    virtual int HeaderHook5() const = 0;
    virtual void HeaderHook6(int) = 0;
    virtual int HeaderHook7() const = 0;
    // Null for the root.
    virtual IHeaderVisItem* GetParent() const = 0;
    // Reserved for the grid control; default 0.
    virtual int HeaderHook9() const = 0;
    virtual int GetChildCount() const = 0;
    // Null for an index outside 0 .. GetChildCount() - 1.
    virtual const IHeaderVisItem* GetChildConst(int index) const = 0;
    virtual IHeaderVisItem* GetChild(int index) = 0;
    // Moves the child at from so that it lands before the child that was at to (to past the end
    // or negative: at the end). The grid calls it when a column header is dragged. Pointers to
    // the children stay valid. A from outside the children does nothing.
    virtual void MoveChild(int from, int to) = 0;
};

} // namespace zindelgrid_61
