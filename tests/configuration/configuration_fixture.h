// A manager with the tiny result loaded (twice in difference mode), a session storage that names a
// function of it, and a scripted key state; configurations made here start from a known state.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "configuration/configuration_quintor.h"
#include "pane/manager.h"
#include "support/fake_layout.h"
#include "support/result_fixture.h"
#include "support/test_files.h"
#include "trovel/file_finder.h"

namespace brisel_test {

inline brisel_2_9::ConfigurationQuintor::KeyState g_keys;

class ConfigurationFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        for (int i = 0; i < 2; ++i) {
            tiny::Ids ids;
            const auto dir = s_dir->file("r" + std::to_string(i));
            ASSERT_EQ(tiny::write(dir, ids), tarn_1_18::TN_OK);
            ASSERT_EQ(tarn_1_18::Result::open(dir.wstring(), s_results[i]), tarn_1_18::TN_OK);
        }
    }
    static void TearDownTestSuite()
    {
        for (auto& r : s_results)
            r.reset();
        delete s_dir;
    }

    void SetUp() override
    {
        g_keys = {};
        m_previousKeys = brisel_2_9::ConfigurationQuintor::setKeyStateFunction([] { return g_keys; });
        m_manager->addResult(s_results[0].get(), TV_2_8::createSearchManipulator());
        m_session = new stavro::SessionStorage;
        m_session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"function:add"));
        m_session->storage(L"internal")->setValue(L"name", std::wstring(L"Source of add"));
    }
    void TearDown() override
    {
        brisel_2_9::ConfigurationQuintor::setKeyStateFunction(m_previousKeys);
        FakeLayout::install(nullptr);
    }

    void useDifferenceMode() { m_manager->addResult(s_results[1].get(), TV_2_8::createSearchManipulator()); }

    brisel_2_9::sptr_t<brisel_2_9::ConfigurationQuintor> make()
    {
        return olmix2::static_sptr_cast<brisel_2_9::ConfigurationQuintor>(m_manager->createConfigurationQuintor());
    }
    brisel_2_9::init_result_t init(const brisel_2_9::sptr_t<brisel_2_9::ConfigurationQuintor>& c,
                                   const brisel_2_9::path_mapping_t& mapping = {})
    {
        return c->init(m_session, L"hotspots", false, brisel_2_9::DoiDescriptor(), mapping, nullptr);
    }

    brisel_2_9::sptr_t<brisel_2_9::Manager> m_manager = brisel_2_9::Manager::createManager(nullptr);
    brisel_2_9::sptr_t<stavro::SessionStorage> m_session;
    brisel_2_9::ConfigurationQuintor::KeyStateFunction m_previousKeys = nullptr;

    static TempDir* s_dir;
    static std::unique_ptr<tarn_1_18::Result> s_results[2];
};

inline TempDir* ConfigurationFixture::s_dir = nullptr;
inline std::unique_ptr<tarn_1_18::Result> ConfigurationFixture::s_results[2];

} // namespace brisel_test
