// The configuration interfaces. The host sees Configuration: it initialises one and hands it to a
// pane. Panes, tasks, layouts, sub-panes and update actions see ConfigurationBase, which adds
// loading, updating and re-targeting. ConfigurationQuintor is the one concrete configuration.
#pragma once

#include "core/sptr.h"
#include "quor/target.h"
#include "stavro/session_storage.h"
#include "tarn/path_fixup.h"
#include "vantri/cancelable.h"
#include "vantri/doi_descriptor.h"
#include "vantri/picture.h"

namespace brisel_2_9 {

class Manager;
class Pane;
class PaneImpl;
class ConfigurationDataInput;
class ConfigurationDataDerived;

using vantri_1_4::DoiDescriptor;
using vantri_1_4::Picture;
using path_mapping_t = tarn_1_18::tn_path_fixup::mapping;

enum init_result_t {
    init_failed = 1,
    init_cancelled = 2,
    init_not_available = 3,
    init_success = 4,
};

class Configuration : public ref_counter_t<object_interface_t> {
public:
    Configuration(const Configuration& other) = default;
    Configuration& operator=(const Configuration&) = delete;

    // The trailing bool and text are part of the host's call and are not read.
    virtual init_result_t init(sptr_t<stavro::ISessionStorageAccessor> storage, const wchar_t* viewpointName,
                               bool unused, DoiDescriptor doi, const path_mapping_t& mapping,
                               const wchar_t* unusedText) = 0;
    virtual const wchar_t* getLastError() const = 0;
    virtual void fillPane(sptr_t<Pane> pane) = 0;
    virtual const wchar_t* getTitleText() const = 0;
    virtual const wchar_t* getTooltipText() const = 0;
    virtual sptr_t<Picture> getPicture() const = 0;
    virtual bool isDuplicatePane(sptr_t<Pane> pane) const = 0;

    Manager& getManager() const { return m_manager; }

protected:
    explicit Configuration(Manager& manager) : m_manager(manager) {}
    ~Configuration() override = default;

private:
    // The manager outlives its configurations.
    Manager& m_manager;
};

class ConfigurationBase : public Configuration {
public:
    ConfigurationBase(const ConfigurationBase& other) = default;

    // A configuration that no pane shows yet, with this one's data; empty when none can be made.
    virtual sptr_t<ConfigurationBase> clone() = 0;
    // Service thread: prepares the data of the pane. The task is asked whether to stop.
    virtual void fillPaneData(vantri_1_4::ICancelable& task) = 0;
    virtual bool fillPaneGUI() = 0;
    virtual void setMapping(const path_mapping_t& mapping) = 0;
    virtual void updatePaneData(vantri_1_4::ICancelable& task) = 0;
    virtual bool updatePaneGUI(bool keepColumnLayout) = 0;
    virtual void setAssociatedPane(sptr_t<PaneImpl> pane) = 0;
    virtual sptr_t<PaneImpl> getAssociatedPane() = 0;
    virtual bool targetChangeNeeded(sptr_t<ConfigurationBase> other) = 0;
    virtual bool initTargetInGUI(sptr_t<PaneImpl> pane, sptr_t<quor4_2::ITarget> target, const std::wstring& filterName,
                                 const DoiDescriptor& doi) = 0;
    virtual sptr_t<ConfigurationDataInput> getDataInput() = 0;
    virtual const sptr_t<ConfigurationDataInput> getDataInput() const = 0;
    virtual sptr_t<ConfigurationDataDerived> getDataDerived() = 0;
    virtual const sptr_t<ConfigurationDataDerived> getDataDerived() const = 0;
    virtual int getInstanceId() const = 0;
    virtual void cancel() = 0;
    virtual bool isCanceled() const = 0;

protected:
    explicit ConfigurationBase(Manager& manager) : Configuration(manager) {}
    ~ConfigurationBase() override = default;
};

} // namespace brisel_2_9
