// A layout whose answers a test scripts: the configuration's view choice, its error texts and its
// cloning can be checked without a provider. Every fake layout made records itself in the script.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "configuration/configuration_quintor.h"
#include "layout/layout_quintor.h"

namespace brisel_test {

struct LayoutScript {
    brisel_2_9::init_result_t sourceResult = brisel_2_9::init_success;
    brisel_2_9::init_result_t assemblyResult = brisel_2_9::init_success;
    std::wstring errorText;
    bool fillResult = true;
    // Runs inside the source layout's init (what the file search would do meanwhile).
    std::function<void(brisel_2_9::ConfigurationQuintor&)> onSourceInit;
    // "source" or "assembly" for every layout made, then its calls ("init", "update", ...).
    std::vector<std::string> log;

    // During the source view the user skips a missing file without asking for the assembly view.
    void skipAFileDuringTheSourceView()
    {
        onSourceInit = [](brisel_2_9::ConfigurationQuintor& conf) {
            conf.getFileSearchCallback().m_showAssembly = false;
        };
    }
    // The layouts made, "source" or "assembly", in order.
    std::vector<std::string> layoutsMade() const
    {
        std::vector<std::string> made;
        for (const std::string& entry : log)
            if (entry == "source" || entry == "assembly")
                made.push_back(entry);
        return made;
    }
};

class FakeLayout : public brisel_2_9::LayoutQuintor {
public:
    FakeLayout(brisel_2_9::ConfigurationQuintor& owner, bool assembly, LayoutScript* script)
        : LayoutQuintor(owner), m_assembly(assembly), m_script(script)
    {
        m_script->log.push_back(assembly ? "assembly" : "source");
    }
    FakeLayout(const FakeLayout&) = default;

    // Installs a factory that makes fake layouts driven by the script (null restores the real ones).
    static void install(LayoutScript* script);

    brisel_2_9::sptr_t<LayoutQuintor> clone() override
    {
        m_script->log.push_back("clone");
        return brisel_2_9::sptr_t<LayoutQuintor>(new FakeLayout(*this));
    }
    brisel_2_9::init_result_t init() override
    {
        m_script->log.push_back("init");
        if (!m_assembly && m_script->onSourceInit)
            m_script->onSourceInit(*configuration);
        return m_assembly ? m_script->assemblyResult : m_script->sourceResult;
    }
    bool updatePaneData() override
    {
        m_script->log.push_back("updatePaneData");
        return true;
    }
    bool targetChangeNeeded(brisel_2_9::sptr_t<brisel_2_9::ConfigurationBase>) override { return false; }
    bool initTargetInGUI(brisel_2_9::sptr_t<brisel_2_9::PaneImpl>, brisel_2_9::sptr_t<quor4_2::ITarget>,
                         const std::wstring&, brisel_2_9::DoiDescriptor) override
    {
        m_script->log.push_back("initTargetInGUI");
        return true;
    }
    bool fillPaneGUI(brisel_2_9::sptr_t<brisel_2_9::PaneImpl>) override
    {
        m_script->log.push_back("fillPaneGUI");
        return m_script->fillResult;
    }
    bool updatePaneGUI(brisel_2_9::sptr_t<brisel_2_9::PaneImpl>, bool) override
    {
        m_script->log.push_back("updatePaneGUI");
        return true;
    }
    std::wstring getLastError() override { return m_script->errorText; }

    bool isAssembly() const { return m_assembly; }

private:
    const ViewTraits& viewTraits() const override
    {
        static const ViewTraits traits{L"", L"", nullptr, brisel_2_9::MODE_NONE, nullptr, L"", false, L"fake"};
        return traits;
    }
    bool restrictToTargetFile(quor4_2::IRecordSetQuery&, std::wstring&) const override { return false; }

    bool m_assembly;
    LayoutScript* m_script;
};

} // namespace brisel_test
