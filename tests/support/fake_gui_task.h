// A GUI task that does nothing but remember whether it was cancelled: the pane's view of a
// file-search question, for tests of who cancels it and when.
#pragma once

#include <atomic>

#include "olmix/ref_counter.h"
#include "vantri/gui_task.h"

namespace brisel_test {

class FakeGuiTask : public olmix2::ref_counter_t<vantri_1_4::IGUITask> {
public:
    void cancel() override { m_canceled = true; }
    bool isCanceled() override { return m_canceled; }
    void doTask() override {}

private:
    std::atomic<bool> m_canceled{false};
};

} // namespace brisel_test
