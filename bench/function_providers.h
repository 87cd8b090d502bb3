// What the provider benchmarks set up as a pane does for a function: its target on a result, the
// data provider of that target and the record-set provider of the result; a view's records and its
// metric query linked onto them, as the layouts build them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "olmix/notype_ptr.h"
#include "olmix/ref_counter.h"
#include "quor/aggregated_rs.h"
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

// The value the key field is added with; the provider does not read it.
inline constexpr const wchar_t* kKeyFieldValue = L"placeholder";

// A progress that nobody watches; cancel() sets its flag, as a pane's cancel button does.
class BenchProgress : public olmix2::ref_counter_t<quor4_2::IProgress> {
public:
    void onProgressStart(std::uint32_t) override {}
    void onProgressStep(std::uint32_t) override {}
    void onProgressEnd() override {}
    bool isCanceled() override { return m_cancel.load(std::memory_order_relaxed); }
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancel{false};
};

struct Condition {
    std::wstring field;
    olmix2::variant_t value;
};

// One of the two views a layout shows, and how its metric query is restricted to the target's
// file: by id in one result, by name (and path) in difference mode.
struct ViewCase {
    const wchar_t* level;
    const wchar_t* keyField;
    bool byAddressRange;
    olmix2::sptr_t<quor4_2::IRecordSet> records;
    std::vector<Condition> single;
    std::vector<Condition> difference;
};

// A view's metric query as the layouts put it together, restricted by the conditions.
inline olmix2::sptr_t<quor4_2::IRecordSetQuery> makeQuery(quor4_2::IRecordSetProvider& provider,
                                                          const std::wstring& dataPath, const ViewCase& view,
                                                          const std::vector<Condition>& conditions)
{
    olmix2::sptr_t<quor4_2::IRecordSetQuery> query;
    if (!quor4_2::isSuccess(provider.createQuery(query, nullptr)) || !query)
        return nullptr;
    olmix2::sptr_t<quor4_2::IQueryLevel> level;
    olmix2::sptr_t<quor4_2::IQueryFilter> filter;
    if (query->setDataPath(dataPath.c_str()) != quor4_2::QR_OK ||
        query->addLevel(level, view.level, 0) != quor4_2::QR_OK ||
        level->addField(view.keyField, kKeyFieldValue, true) != quor4_2::QR_OK ||
        query->createFilter(filter, nullptr) != quor4_2::QR_OK)
        return nullptr;
    for (const Condition& c : conditions)
        if (filter->addCondition(c.field.c_str(), c.value, true) != quor4_2::QR_OK)
            return nullptr;
    return query;
}

// The layout's step after every metric query: the query's answer linked onto the view's records.
// places, when given, gets the records of the answer: the places that have samples.
inline int buildRecords(const olmix2::sptr_t<quor4_2::IRecordSetQuery>& query,
                        const olmix2::sptr_t<quor4_2::IRecordSet>& records, bool byAddressRange,
                        olmix2::sptr_t<quor4_2::AggregatedRS>& out, std::size_t* places = nullptr)
{
    const olmix2::sptr_t<quor4_2::IProgress> progress(new BenchProgress);
    if (!query)
        return quor4_2::QR_INVALID_ARGUMENT;
    olmix2::sptr_t<quor4_2::IRecordSet> metrics;
    const int code = query->execute(metrics, progress, false);
    if (code != quor4_2::QR_OK)
        return code;
    if (places)
        *places = metrics ? metrics->getRecordCount() : 0;
    out = new quor4_2::AggregatedRS(records, 0, metrics, byAddressRange, true);
    return out->init(progress);
}

// A view's records, built as the layouts build them.
inline int viewRecords(quor4_2::IDataProvider& provider, const wchar_t* level, olmix2::sptr_t<quor4_2::IRecordSet>& out)
{
    olmix2::variant_bag_t properties;
    const olmix2::sptr_t<quor4_2::IProgress> progress(new BenchProgress);
    properties.put(quor4_2::kProgressProperty,
                   olmix2::notype_ptr_t(progress.get(), typeId(quor4_2::kProgressTypeName)));
    olmix2::sptr_t<quor4_2::IGranularityView> view;
    const int code = provider.createView(view, level);
    if (!quor4_2::isSuccess(code) || !view)
        return code == quor4_2::QR_OK ? quor4_2::QR_INVALID_ARGUMENT : code;
    const int init = view->init(properties);
    if (!quor4_2::isSuccess(init))
        return init;
    return view->getRecordSet(out);
}

} // namespace brisel_bench
