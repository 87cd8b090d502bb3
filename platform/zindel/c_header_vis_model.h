// The kit's header root: kind 0, column -1, no parent, and a list of CHeaderVisItem children.
// The grid-pane base embeds one (m_headerModel) and hands it to the grid control with SetModel.
#pragma once

#include "zindel/c_header_vis_item.h"
#include "zindel/header_hierarchy_imp.h"
#include "zindel/header_vis_model.h"

namespace zindelgrid_61 {

class CHeaderVisModel : public HeaderHierarchyImp<IHeaderVisModel, IHeaderVisItem, CHeaderVisItem> {
public:
    IHeaderVisItem* GetParent() const override { return nullptr; }
    int HeaderHook9() const override { return 0; }
};

extern template class HeaderHierarchyImp<IHeaderVisItem, IHeaderVisItem, CHeaderVisItem>;
extern template class HeaderHierarchyImp<IHeaderVisModel, IHeaderVisItem, CHeaderVisItem>;

} // namespace zindelgrid_61
