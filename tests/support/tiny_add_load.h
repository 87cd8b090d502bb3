// What a test needs to load the tiny result's function add() through the real configuration: the
// result written into a folder of its own and opened, a session storage that names add(), and no
// key held while a configuration starts (the key state is given back at the end).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "configuration/configuration_quintor.h"
#include "stavro/session_storage.h"
#include "support/result_fixture.h"
#include "support/test_files.h"
#include "tarn/result.h"

namespace brisel_test {

class TinyAddLoad {
public:
    // beforeOpening may change the written result (its folder is given) before it is opened.
    explicit TinyAddLoad(const std::function<void(const std::filesystem::path&)>& beforeOpening = nullptr)
    {
        tiny::Ids ids;
        const std::filesystem::path folder = m_dir.file("result");
        EXPECT_EQ(tiny::write(folder, ids), tarn_1_18::TN_OK);
        if (beforeOpening)
            beforeOpening(folder);
        EXPECT_EQ(tarn_1_18::Result::open(folder.wstring(), m_result), tarn_1_18::TN_OK);
        m_previousKeys = brisel_2_9::ConfigurationQuintor::setKeyStateFunction(
            [] { return brisel_2_9::ConfigurationQuintor::KeyState{}; });
        m_session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"function:add"));
        m_session->storage(L"internal")->setValue(L"name", std::wstring(L"add"));
    }
    ~TinyAddLoad() { brisel_2_9::ConfigurationQuintor::setKeyStateFunction(m_previousKeys); }
    TinyAddLoad(const TinyAddLoad&) = delete;
    TinyAddLoad& operator=(const TinyAddLoad&) = delete;

    // False when the result could not be written or opened (the test has failed then).
    bool ready() const { return bool(m_result); }
    tarn_1_18::Result* result() const { return m_result.get(); }
    const brisel_2_9::sptr_t<stavro::SessionStorage>& session() const { return m_session; }
    // The folder the result lies in; tests may keep files of their own there.
    const TempDir& dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::unique_ptr<tarn_1_18::Result> m_result;
    brisel_2_9::sptr_t<stavro::SessionStorage> m_session{new stavro::SessionStorage};
    brisel_2_9::ConfigurationQuintor::KeyStateFunction m_previousKeys = nullptr;
};

} // namespace brisel_test
