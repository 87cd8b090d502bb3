#include "configuration/configuration_data.h"

#include "layout/layout_quintor.h"

namespace brisel_2_9 {

ConfigurationDataDerived::ConfigurationDataDerived()
    : query(tarn_1_18::tn_query_definition_key(L"default", L"tn_thread"))
{
}

ConfigurationDataDerived::ConfigurationDataDerived(const ConfigurationDataDerived& other)
    : ref_counter_t(other), callsitePath(other.callsitePath), resolvedCallsitePath(other.resolvedCallsitePath),
      parser(other.parser), columns(other.columns), query(other.query), provider(other.provider),
      recordSetProvider(other.recordSetProvider), totals(other.totals), fillStatus(other.fillStatus),
      layout(other.layout), m_desc(other.getDesc())
{
}

// The layout goes first, then the record sets and providers it may use.
ConfigurationDataDerived::~ConfigurationDataDerived()
{
    layout.reset();
    totals.reset();
    recordSetProvider.reset();
    provider.reset();
}

PaneContentDesc ConfigurationDataDerived::getDesc() const
{
    std::lock_guard lock(m_descMutex);
    return m_desc;
}

} // namespace brisel_2_9
