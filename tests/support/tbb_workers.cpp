// Caps oneTBB's threads in every test process. ctest runs several test processes side by side,
// and a worker per core in each made the parallel reads of a busy machine many times slower than
// alone; a few threads still read a query's pieces side by side, which is what the tests check.
#include <gtest/gtest.h>

#include <memory>

#include <oneapi/tbb/global_control.h>

namespace {

class TbbWorkers : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                        BRISEL_TEST_TBB_THREADS);
    }
    void TearDown() override { m_limit.reset(); }

private:
    std::unique_ptr<tbb::global_control> m_limit;
};

::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new TbbWorkers);

} // namespace
