// The root of a visible header tree as the grid control receives it (SetModel): a group of kind 0
// with column -1 and no parent. The grid-pane base embeds a CHeaderVisModel.
#pragma once

#include "zindel/header_vis_item.h"

namespace zindelgrid_61 {

class IHeaderVisModel : public IHeaderVisItem {
public:
    int GetColumn() const override { return -1; }
    void SetColumn(int) override {}
    int GetKind() const override { return KIND_COLUMN; }
    void SetKind(int) override {}
    int HeaderHook5() const override { return 0; }
    void HeaderHook6(int) override {}
    int HeaderHook7() const override { return -1; }
};

} // namespace zindelgrid_61
