// The kit's default tooltip model: every cell has a tooltip, and it is empty (the grid shows
// none); no header tooltip. The tabular sub-pane derives from it for its target-mark tooltip.
#pragma once

#include "zindel/tooltip_model.h"

namespace zindelgrid_61 {

class CDefTooltipModel : public ITooltipModel {
public:
    bool HasTooltip(int, int) override { return true; }
    std::wstring GetTooltipText(int, int) override { return {}; }
    void TooltipHook3(int, int, int, int) override {}
    void TooltipHook4(int, int, const ulmo::rectangle<double>&, ulmo::rectangle<double>&) override {}
    int TooltipHook5(int, int) override { return 0; }
    bool GetHeaderTooltip(int, int, const IHeaderVisItem&, const ulmo::rectangle<double>&, ulmo::rectangle<double>&,
                          std::wstring&) override
    {
        return false;
    }
};

} // namespace zindelgrid_61
