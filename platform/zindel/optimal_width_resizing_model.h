// The kit's resizing model that sizes columns by their content: every column gets the header's
// optimal width at Init and on OnSetColumnOptimalWidth; a change of the available width keeps the
// widths (the grid scrolls instead). The grid-pane base derives from it and sizes by format.
#pragma once

#include "zindel/def_resizing_model.h"

namespace zindelgrid_61 {

class COptimalWidthResizingModel : public CDefResizingModel {
public:
    void Update(int /*width*/, int /*oldWidth*/) override {}
    // The header's optimal width (asked with false) for the column; nothing without a header or
    // for a position outside it.
    void OnSetColumnOptimalWidth(int position) override;
    // OnSetColumnOptimalWidth for every position of the header.
    void OnInitInt(IHeader* header, int width) override;
};

} // namespace zindelgrid_61
