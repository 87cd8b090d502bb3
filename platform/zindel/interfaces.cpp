// Out-of-line destructors of the kit's interfaces, so each has one home for its virtual table.
#include "zindel/drawing_model.h"
#include "zindel/footer_model.h"
#include "zindel/grid_control.h"
#include "zindel/grid_model.h"
#include "zindel/header_drawer.h"
#include "zindel/header_vis_item.h"
#include "zindel/index_translator.h"
#include "zindel/painter.h"
#include "zindel/resizing_model.h"
#include "zindel/selection.h"
#include "zindel/system.h"
#include "zindel/tooltip_model.h"

namespace zindelfrw_61 {
IIndexTranslator::~IIndexTranslator() = default;
} // namespace zindelfrw_61

namespace zindelgrid_61 {
IFooterModel::~IFooterModel() = default;
IDrawingModel::~IDrawingModel() = default;
IResizingModel::~IResizingModel() = default;
IResizingModel::IHeader::~IHeader() = default;
ITooltipModel::~ITooltipModel() = default;
IHeaderVisItem::~IHeaderVisItem() = default;
IHeaderDrawer::~IHeaderDrawer() = default;
ISelection::~ISelection() = default;
IGridControl::~IGridControl() = default;
IShownCellText::~IShownCellText() = default;
} // namespace zindelgrid_61

namespace zindel_61 {
IPainter::~IPainter() = default;
ISystem::~ISystem() = default;
} // namespace zindel_61
