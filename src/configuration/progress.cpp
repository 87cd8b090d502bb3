/*
 * Passes the provider's stop question on to whichever task a step has stored, reading it across
 * threads with acquire and release ordering.
 */
#include "configuration/progress.h"

namespace brisel_2_9 {

bool Progress::isCanceled()
{
    vantri_1_4::ICancelable* cancelable = m_cancelable.load(std::memory_order_acquire);
    return cancelable && cancelable->isCanceled();
}

void Progress::setCancelable(vantri_1_4::ICancelable* cancelable)
{
    m_cancelable.store(cancelable, std::memory_order_release);
}

} // namespace brisel_2_9
