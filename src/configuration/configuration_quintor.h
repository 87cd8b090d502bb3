// The one concrete configuration: it drives one source or assembly pane. init reads the session
// storage and the viewpoint and makes the targets; the pane's load task then prepares the query,
// column layout, providers and totals and lets a layout build the record sets (fillPaneData,
// service thread), and fills the pane (fillPaneGUI). Changes work on clones of it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "configuration/configuration.h"
#include "configuration/configuration_data.h"
#include "configuration/progress.h"
#include "filesearch/file_finder_callbacks.h"

namespace brisel_2_9 {

class LayoutQuintor;

class ConfigurationQuintor : public ConfigurationBase {
public:
    explicit ConfigurationQuintor(Manager& manager);
    // Shares the records, the pane and the progress object; copies the rest (the host's use).
    ConfigurationQuintor(const ConfigurationQuintor& other);

    init_result_t init(sptr_t<stavro::ISessionStorageAccessor> storage, const wchar_t* viewpointName, bool unused,
                       DoiDescriptor doi, const path_mapping_t& mapping, const wchar_t* unusedText) override;
    const wchar_t* getLastError() const override;
    void fillPane(sptr_t<Pane> pane) override;
    const wchar_t* getTitleText() const override;
    const wchar_t* getTooltipText() const override;
    sptr_t<Picture> getPicture() const override;
    bool isDuplicatePane(sptr_t<Pane> pane) const override;

    sptr_t<ConfigurationBase> clone() override;
    void fillPaneData(vantri_1_4::ICancelable& task) override;
    bool fillPaneGUI() override;
    void setMapping(const path_mapping_t& mapping) override;
    void updatePaneData(vantri_1_4::ICancelable& task) override;
    bool updatePaneGUI(bool keepColumnLayout) override;
    void setAssociatedPane(sptr_t<PaneImpl> pane) override;
    sptr_t<PaneImpl> getAssociatedPane() override;
    bool targetChangeNeeded(sptr_t<ConfigurationBase> other) override;
    bool initTargetInGUI(sptr_t<PaneImpl> pane, sptr_t<quor4_2::ITarget> target, const std::wstring& filterName,
                         const DoiDescriptor& doi) override;
    sptr_t<ConfigurationDataInput> getDataInput() override { return m_dataInput; }
    const sptr_t<ConfigurationDataInput> getDataInput() const override { return m_dataInput; }
    sptr_t<ConfigurationDataDerived> getDataDerived() override { return m_dataDerived; }
    const sptr_t<ConfigurationDataDerived> getDataDerived() const override { return m_dataDerived; }
    int getInstanceId() const override { return m_instanceId; }
    // Also ends the file search's wait: a cancelled load asks nobody.
    void cancel() override
    {
        m_canceled.store(true);
        m_fileSearchCallback.cancelQuestion();
    }
    bool isCanceled() const override { return m_canceled.load(); }

    // The progress object handed to the provider (layouts give it to every provider call).
    const sptr_t<Progress>& getProgress() const { return m_progress; }
    const std::wstring& getClientName() const { return m_clientName; }
    const std::wstring& getName() const { return m_name; }
    FilesFoundCallback& getFilesFoundCallback() { return m_filesFoundCallback; }
    FileSearchCallback& getFileSearchCallback() { return m_fileSearchCallback; }
    // Writes "[brisel] quintor configuration <id><event>" when the log is on.
    void log(const std::wstring& event) const;

    // The Shift and Ctrl state read at init; a test replaces it.
    struct KeyState {
        bool shift = false;
        bool control = false;
    };
    using KeyStateFunction = KeyState (*)();
    static KeyStateFunction setKeyStateFunction(KeyStateFunction function);

    // Makes the layout of a view (assembly true: the assembly view); null restores the real
    // layouts. Tests script the views' answers with it.
    using LayoutFactory = sptr_t<LayoutQuintor> (*)(ConfigurationQuintor& configuration, bool assembly);
    static LayoutFactory setLayoutFactory(LayoutFactory factory);

protected:
    ~ConfigurationQuintor() override;

private:
    void setLastError(const std::wstring& text);
    std::wstring lastErrorText() const;
    sptr_t<PaneImpl> getAssociatedPaneConst() const;
    bool parseViewpointSection();
    bool prepareGranularityBase();
    // The path as the host's path mapping places it on this machine (unchanged without a
    // mapping); false when the fix-up cannot be set up.
    bool fixupPath(const std::wstring& path, std::wstring& fixed);
    bool initTarget();
    bool initDataQuery();
    bool initColumnLayout();
    bool initQUORProviders();
    bool initTotals();
    bool initFileFinder();
    void publishHelpKeyword(const wchar_t* parameter);

    sptr_t<ConfigurationDataInput> m_dataInput;
    sptr_t<ConfigurationDataDerived> m_dataDerived;
    int m_instanceId;
    // Written on the service thread by a failing step, read on the GUI thread by fillPaneGUI:
    // the task order separates them, the lock keeps a reader of getLastError safe meanwhile.
    mutable std::mutex m_lastErrorMutex;
    std::wstring m_lastError;
    mutable std::wstring m_lastErrorCopy;
    std::wstring m_name;
    std::wstring m_clientName;
    FilesFoundCallback m_filesFoundCallback;
    FileSearchCallback m_fileSearchCallback;
    // The client registration with the file finder, withdrawn when the configuration goes so the
    // finder never calls a dead callback.
    TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> m_finder;
    // Read from the service thread by the task steps: guarded.
    mutable std::mutex m_paneMutex;
    sptr_t<PaneImpl> m_associatedPane;
    sptr_t<Progress> m_progress;
    std::atomic<bool> m_canceled{false};
};

} // namespace brisel_2_9
