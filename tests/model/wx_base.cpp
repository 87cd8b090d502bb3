// wx's base services (image handlers, file systems) without a display for the whole binary: the
// models load their pictures when they are made, and wx cleans its handlers up at the end.
#include <memory>

#include <gtest/gtest.h>
#include <wx/init.h>

namespace {

class WxBase : public ::testing::Environment {
public:
    void SetUp() override { m_init = std::make_unique<wxInitializer>(); }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};

const auto* const wxBase = ::testing::AddGlobalTestEnvironment(new WxBase);

} // namespace
