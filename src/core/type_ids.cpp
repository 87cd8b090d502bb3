#include "core/type_ids.h"

#include "olmix/notype_ptr.h"
#include "olmix/type_registry.h"

namespace brisel_2_9 {
namespace {

// One function-local object, so the order in which units are initialised does not matter:
// whoever asks first registers both names.
const TypeRegistration& providerTypes()
{
    static const TypeRegistration registration{quor4_2::kTargetTypeName, quor4_2::kProgressTypeName};
    return registration;
}

// Registers at load, before the host can call anything.
[[maybe_unused]] const TypeRegistration& g_loadRegistration = providerTypes();

} // namespace

TypeRegistration::TypeRegistration(std::initializer_list<const wchar_t*> names)
{
    m_ids.reserve(names.size());
    for (const wchar_t* name : names)
        m_ids.push_back(olmix2::register_type(name, false));
}

TypeRegistration::~TypeRegistration()
{
    for (auto it = m_ids.rbegin(); it != m_ids.rend(); ++it)
        olmix2::deregister_dyncreate_type(*it);
}

unsigned targetTypeId()
{
    return providerTypes().id(0);
}
unsigned progressTypeId()
{
    return providerTypes().id(1);
}

void registerProgressType(olmix2::variant_bag_t& bag, const sptr_t<quor4_2::IProgress>& progress)
{
    const olmix2::notype_ptr_t typed(progress.get(), progressTypeId());
    bag.put(L"quor::propIProgress", typed);
}

} // namespace brisel_2_9
