// The host's entry into the library: one manager per host window holds the loaded results with
// their file-search handles and descriptions, the additional parameters, and the panes it made;
// it creates configurations and panes and tells the host, through its signals, to run tasks, open
// an editor, show a pane's new state, bring a pane to the front or close one.
#pragma once

#include <string>

#include "core/sptr.h"
#include "olmix/signal.h"
#include "olmix/variant_bag.h"
#include "pane/pane.h"
#include "stavro/session_storage.h"
#include "tarn/result.h"
#include "trovel/file_finder.h"
#include "vantri/result_descriptor.h"
#include "vantri/service_task.h"

class wxWindow;

namespace brisel_2_9 {

using TV_2_8::ISearchManipulator;
using TV_2_8::ObjectPtr;
using vantri_1_4::ResultDescriptor;

class Manager : public ref_counter_t<object_interface_t>, public olmix2::subscriber_base_t {
public:
    // The host connects to these directly. All are emitted on the GUI thread except
    // m_helpKeywordChanged, which comes from the service thread during a load: connect to it
    // before any pane publishes a task.
    olmix2::signal_t<const wchar_t*, unsigned, unsigned> m_nativeEditorRequested;             // file, grid row, 0
    olmix2::signal_t<sptr_t<vantri_1_4::IServiceTask>, std::wstring, int> m_runTaskRequested; // task, pane name, 0
    olmix2::signal_t<sptr_t<Pane>> m_paneStateChanged;
    olmix2::signal_t<sptr_t<Pane>> m_paneActivationRequested;
    olmix2::signal_t<sptr_t<Pane>> m_paneCloseRequested;
    olmix2::signal_t<sptr_t<Pane>, std::wstring> m_helpKeywordChanged;

    // dialogParent becomes the parent of the file search's dialog windows; it may be null.
    static sptr_t<Manager> createManager(wxWindow* dialogParent);

    // Results stay the host's: the manager never deletes them.
    void setResult(tarn_1_18::Result* result, ObjectPtr<ISearchManipulator> manipulator);
    void addResult(tarn_1_18::Result* result, ObjectPtr<ISearchManipulator> manipulator);
    tarn_1_18::Result* getResult(unsigned index);
    unsigned getResultCount() const;
    // Exactly two results are compared.
    bool isDifferenceMode() const;
    ObjectPtr<ISearchManipulator> getManipulator(unsigned index);

    // False when the result is not loaded.
    bool setResultDescriptor(tarn_1_18::Result* result, const ResultDescriptor& descriptor);
    // An empty descriptor past the last one.
    const ResultDescriptor& getResultDescriptor(unsigned index) const;

    // The kinds of target the data-view provider makes, with their count; the provider owns the
    // texts.
    static const wchar_t* const* getSupportedFilterTypes(unsigned int& count);

    const olmix2::variant_bag_t& getAdditionalParameters() const;
    void setAdditionalParameters(const olmix2::variant_bag_t& parameters);
    wxWindow* getDialogsParent();

    // A new source/assembly configuration of this manager, to be initialised by the host.
    sptr_t<Configuration> createConfigurationQuintor();
    // This kind of configuration is not provided: always empty.
    sptr_t<Configuration> createConfigurationTivorn();

    // A new pane without windows, in its loading state, appended to the manager's panes.
    sptr_t<Pane> createPane(wxWindow* parent, sptr_t<stavro::ISessionStorageAccessor> storage, const wchar_t* name);
    // The first pane (in creation order) that shows what the configuration would show.
    sptr_t<Pane> findPane(sptr_t<Configuration> configuration);
    // Removes the pane and closes it (its tasks are cancelled); its windows stay with the host.
    void deletePane(sptr_t<Pane> pane);
    void deletePane(sptr_t<Pane> pane, bool unused);
    // Every pane recomputes its data.
    void handleFilterChanged();

    int getInstanceNumber() const { return m_instanceNumber; }

private:
    explicit Manager(wxWindow* dialogParent = nullptr);
    ~Manager() override;
    void log(const wchar_t* event) const;

    struct ManagerData;
    ManagerData* m_data;
    int m_instanceNumber;
};

} // namespace brisel_2_9
