#include "configuration/configuration_data.h"

namespace brisel_2_9 {

ConfigurationDataDerived::ConfigurationDataDerived(const ConfigurationDataDerived& other)
    : ref_counter_t(other), callsitePath(other.callsitePath), resolvedCallsitePath(other.resolvedCallsitePath),
      fillStatus(other.fillStatus), m_desc(other.getDesc())
{
}

PaneContentDesc ConfigurationDataDerived::getDesc() const
{
    std::lock_guard lock(m_descMutex);
    return m_desc;
}

} // namespace brisel_2_9
