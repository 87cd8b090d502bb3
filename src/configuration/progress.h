// The progress object a configuration hands to the data-view provider: it ignores progress reports
// and answers the provider's "stop?" from the task whose main step runs for the configuration.
#pragma once

#include <atomic>

#include "core/sptr.h"
#include "quor/progress.h"
#include "vantri/cancelable.h"

namespace brisel_2_9 {

class Progress : public ref_counter_t<quor4_2::IProgress> {
public:
    Progress() = default;

    void onProgressStart(std::uint32_t) override {}
    void onProgressStep(std::uint32_t) override {}
    void onProgressEnd() override {}
    // The stored task's answer; false while no task is stored.
    bool isCanceled() override;

    // Stores the running task (no reference is taken: the step that stores it clears it before the
    // task can go). Null clears it.
    void setCancelable(vantri_1_4::ICancelable* cancelable);

private:
    // Written on the service thread at the start and end of a step, read by the provider's threads.
    std::atomic<vantri_1_4::ICancelable*> m_cancelable{nullptr};
};

// Clears the progress object's task on every way out of a step.
class ProgressScope {
public:
    ProgressScope(Progress* progress, vantri_1_4::ICancelable* cancelable) : m_progress(progress)
    {
        if (m_progress)
            m_progress->setCancelable(cancelable);
    }
    ~ProgressScope()
    {
        if (m_progress)
            m_progress->setCancelable(nullptr);
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Progress* m_progress;
};

} // namespace brisel_2_9
