// A running task as the configuration and its progress object see it: something to ask whether
// to stop.
#pragma once

#include <atomic>

#include "vantri/cancelable.h"

namespace brisel_test {

class TestTask : public vantri_1_4::ICancelable {
public:
    void cancel() override { m_canceled = true; }
    bool isCanceled() override { return m_canceled; }

private:
    std::atomic<bool> m_canceled{false};
};

} // namespace brisel_test
