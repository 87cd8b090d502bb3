// A configuration for pane and manager tests: it shows whatever content description the test
// gives it, answers the pane's questions as scripted, and counts what the pane asked of it.
#pragma once

#include <string>
#include <vector>

#include "configuration/configuration.h"
#include "configuration/configuration_data.h"
#include "pane/pane_impl.h"

namespace brisel_test {

class FakeConfiguration : public brisel_2_9::ConfigurationBase {
public:
    using ConfigurationBase = brisel_2_9::ConfigurationBase;
    template <class T> using sptr_t = brisel_2_9::sptr_t<T>;

    explicit FakeConfiguration(brisel_2_9::Manager& manager);
    FakeConfiguration(const FakeConfiguration& other);

    // Sets the content description (source mode with that file when file is not empty).
    void showSource(const std::wstring& file, const std::wstring& identity = L"");
    void showAssembly(const std::wstring& binary);

    // Scripted answers.
    bool m_cloneFails = false;
    bool m_fillGuiResult = true;
    bool m_targetChangeNeeded = false;
    // Calls, in order ("clone", "fillPaneGUI", "updatePaneGUI:keep", "initTargetInGUI", ...).
    std::vector<std::string> m_calls;
    brisel_2_9::path_mapping_t m_mapping;

    brisel_2_9::init_result_t init(sptr_t<stavro::ISessionStorageAccessor>, const wchar_t*, bool,
                                   brisel_2_9::DoiDescriptor, const brisel_2_9::path_mapping_t&,
                                   const wchar_t*) override;
    const wchar_t* getLastError() const override { return L"fake error"; }
    void fillPane(sptr_t<brisel_2_9::Pane> pane) override;
    const wchar_t* getTitleText() const override;
    const wchar_t* getTooltipText() const override;
    sptr_t<brisel_2_9::Picture> getPicture() const override;
    bool isDuplicatePane(sptr_t<brisel_2_9::Pane> pane) const override;

    sptr_t<ConfigurationBase> clone() override;
    void fillPaneData(vantri_1_4::ICancelable&) override { m_calls.push_back("fillPaneData"); }
    bool fillPaneGUI() override;
    void setMapping(const brisel_2_9::path_mapping_t& mapping) override;
    void updatePaneData(vantri_1_4::ICancelable&) override { m_calls.push_back("updatePaneData"); }
    bool updatePaneGUI(bool keepColumnLayout) override;
    void setAssociatedPane(sptr_t<brisel_2_9::PaneImpl> pane) override { m_pane = pane; }
    sptr_t<brisel_2_9::PaneImpl> getAssociatedPane() override { return m_pane; }
    bool targetChangeNeeded(sptr_t<ConfigurationBase>) override { return m_targetChangeNeeded; }
    bool initTargetInGUI(sptr_t<brisel_2_9::PaneImpl>, sptr_t<quor4_2::ITarget>, const std::wstring&,
                         const brisel_2_9::DoiDescriptor&) override;
    sptr_t<brisel_2_9::ConfigurationDataInput> getDataInput() override { return m_input; }
    const sptr_t<brisel_2_9::ConfigurationDataInput> getDataInput() const override { return m_input; }
    sptr_t<brisel_2_9::ConfigurationDataDerived> getDataDerived() override { return m_derived; }
    const sptr_t<brisel_2_9::ConfigurationDataDerived> getDataDerived() const override { return m_derived; }
    int getInstanceId() const override { return m_instanceId; }
    void cancel() override { m_canceled = true; }
    bool isCanceled() const override { return m_canceled; }

private:
    sptr_t<brisel_2_9::ConfigurationDataInput> m_input;
    sptr_t<brisel_2_9::ConfigurationDataDerived> m_derived;
    sptr_t<brisel_2_9::PaneImpl> m_pane;
    int m_instanceId;
    bool m_canceled = false;
};

} // namespace brisel_test
