// The kit's base resizing model: keeps the grid's header and the fixed columns, and lets every
// other column be resized and moved. Update is left to the concrete models.
#pragma once

#include <vector>

#include "zindel/resizing_model.h"

namespace zindelgrid_61 {

class CDefResizingModel : public IResizingModel {
public:
    // Stores the header, then OnInitInt(header, width).
    void Init(IHeader* header, int width) override;
    void ResizingHook3() override {}
    void ResizingHook4(int) override {}
    bool IsColumnResizable(int position) const override { return !IsVisibleColumnFixed(position); }
    bool IsColumnMovable(int position, int /*newPosition*/) const override { return !IsVisibleColumnFixed(position); }
    void ResizingHook7(int, int) override {}
    void OnSetColumnOptimalWidth(int /*position*/) override {}
    // Adding a column twice keeps one entry.
    void AddFixedColumn(int modelColumn) override;
    void ClearFixedColumns() override { m_fixedColumns.clear(); }
    void OnInitInt(IHeader*, int) override {}

    // Whether the column shown at position is fixed; without a header position is taken as the
    // model column.
    bool IsVisibleColumnFixed(int position) const;
    IHeader* GetHeader() const { return m_header; }

protected:
    IHeader* m_header = nullptr;
    std::vector<int> m_fixedColumns;
};

} // namespace zindelgrid_61
