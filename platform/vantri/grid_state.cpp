#include "vantri/grid_state.h"

namespace vantri_1_4 {

namespace {
const wchar_t* const kColumnsKey = L"columns";
const wchar_t* const kVersionKey = L"version";
constexpr std::int32_t kVersion = 1;
} // namespace

bool GridState::load(const olmix2::variant_bag_t& bag)
{
    m_columns.clear();
    const olmix2::variant_t* version = bag.find(kVersionKey);
    const olmix2::variant_t* columns = bag.find(kColumnsKey);
    if (!version || !version->isInteger() || version->asInt64() != kVersion || !columns || !columns->wide())
        return false;
    return ColumnHierarchy::fromText(columns->wide(), m_columns);
}

void GridState::save(olmix2::variant_bag_t& bag) const
{
    bag.put(kVersionKey, olmix2::variant_t(kVersion));
    bag.put(kColumnsKey, olmix2::variant_t(m_columns.toText()));
}

} // namespace vantri_1_4
