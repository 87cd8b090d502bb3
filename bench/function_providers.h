// What the provider benchmarks set up as a pane does for a function: its target on a result, the
// data provider of that target and the record-set provider of the result.
#pragma once

#include <string>

#include "olmix/notype_ptr.h"
#include "olmix/type_registry.h"
#include "quor/factory.h"
#include "quor/result_codes.h"
#include "tarn/result.h"

namespace brisel_bench {

// The type ids the property bags carry; the module registers them when it loads, a benchmark
// process has to do it itself.
inline unsigned typeId(const wchar_t* name)
{
    const unsigned id = olmix2::find_type(name);
    return id ? id : olmix2::register_type(name, false);
}

// False when one of them cannot be made.
inline bool makeFunctionProviders(const tarn_1_18::Result& result, const std::wstring& dataPath,
                                  olmix2::sptr_t<quor4_2::ITarget>& target,
                                  olmix2::sptr_t<quor4_2::IDataProvider>& provider,
                                  olmix2::sptr_t<quor4_2::IRecordSetProvider>& sets)
{
    using namespace quor4_2;
    QUORPerfFactory& factory = *createQUORPerfFactory();
    if (factory.createTarget(target, dataPath.c_str(), dataPath.c_str(), nullptr, nullptr, &result) != QR_OK)
        return false;
    olmix2::variant_bag_t bag;
    bag.put(kTargetProperty, olmix2::notype_ptr_t(target.get(), typeId(kTargetTypeName)));
    return factory.createDataProvider(provider, bag) == QR_OK &&
           factory.createRecordSetProvider(sets, {}, &result, nullptr) == QR_OK;
}

} // namespace brisel_bench
