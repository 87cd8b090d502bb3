/*
 * Builds an in-place item from its title, body window and picture; destruction is protected, so
 * the reference count governs it.
 */
#include "pindar/inplace_gui_item.h"

#include <utility>

namespace pindar_1_0 {

InplaceGUIItem::InplaceGUIItem(std::wstring title, wxWindow* body, olmix2::sptr_t<vantri_1_4::Picture> picture)
    : m_title(std::move(title)), m_body(body), m_picture(std::move(picture))
{
}

InplaceGUIItem::~InplaceGUIItem() = default;

} // namespace pindar_1_0
