/*
 * Walks the header tree depth first in child order. A column or folded item that has a model
 * column is taken whole, and its children are not visited.
 */
#include "zindel/visible_columns.h"

namespace zindelgrid_61 {

void collectVisibleItems(const IHeaderVisItem* item, std::vector<const IHeaderVisItem*>& items)
{
    if (!item)
        return;
    const int kind = item->GetKind();
    if (item->GetColumn() >= 0 && (kind == IHeaderVisItem::KIND_COLUMN || kind == IHeaderVisItem::KIND_FOLDED)) {
        items.push_back(item);
        return;
    }
    for (int i = 0; i < item->GetChildCount(); ++i)
        collectVisibleItems(item->GetChildConst(i), items);
}

} // namespace zindelgrid_61
