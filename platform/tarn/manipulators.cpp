#include "tarn/manipulators.h"

#include "tarn/result.h"

namespace tarn_1_18 {

bool ManipulatorManager::initialize(const Result* result)
{
    m_result = result;
    return m_result != nullptr;
}

bool ManipulatorManager::getColor(const std::wstring& internalName, Rgb& out) const
{
    const Metric* metric = m_result ? m_result->findMetric(internalName) : nullptr;
    if (!metric || !metric->colour)
        return false;
    out = *metric->colour;
    return true;
}

} // namespace tarn_1_18
