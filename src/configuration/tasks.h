// The service tasks that fill and refresh a pane. The pane creates them and publishes them through
// the manager's run-task signal; the host runs their three steps: the first and the last on the GUI
// thread, the main one on a service thread. Every step checks the task's own cancel flag.
#pragma once

#include <atomic>
#include <vector>

#include "configuration/conf_update_action.h"
#include "configuration/configuration.h"
#include "vantri/service_task.h"

namespace brisel_2_9 {

class TaskBase : public ref_counter_t<vantri_1_4::IServiceTask> {
public:
    TaskBase() = default;
    TaskBase(const TaskBase& other);
    TaskBase& operator=(const TaskBase& other);

    void cancel() override { m_canceled.store(true); }
    bool isCanceled() override { return m_canceled.load(); }

protected:
    ~TaskBase() override;
    // Writes "[brisel] quintor configuration <id><event><cancel flag>" when the log is on.
    void logStep(const ConfigurationBase* configuration, const wchar_t* event);
    // Runs a main step inside a task scheduler of its own with an automatic thread count.
    template <class Step> static void runInScheduler(Step&& step);

    // First step (GUI thread): the main step reads the manager of the configuration's pane, so the
    // task keeps it alive until its last step, even when the host lets it go meanwhile; the GUI
    // thread never waits for the main step.
    void holdManager(const sptr_t<ConfigurationBase>& configuration);
    // Last step (GUI thread): the manager may go now, and with it, on this thread, its panes.
    sptr_t<Manager> takeManager() { return std::move(m_manager); }

private:
    std::atomic<bool> m_canceled{false};
    sptr_t<Manager> m_manager;
};

// Fills a pane the first time from a configuration. Changes that reach the pane meanwhile wait on
// the task and are applied as one composite action when it ends.
class TaskLoadData : public TaskBase {
public:
    explicit TaskLoadData(sptr_t<ConfigurationBase> configuration);
    TaskLoadData(const TaskLoadData&) = default;
    TaskLoadData& operator=(const TaskLoadData&) = default;

    // Also cancels the configuration, so that its file search asks nobody.
    void cancel() override;
    void preStartInGUIThread() override;
    void doTaskInServiceThread() override;
    void postStopInGUIThread() override;

    // GUI thread, under the pane's task lock.
    void addConfUpdateAction(sptr_t<ConfUpdateAction> action, bool columnLayoutChanged);

    const sptr_t<ConfigurationBase>& getConfiguration() const { return configuration; }
    const std::vector<sptr_t<ConfUpdateAction>>& getActions() const { return actions; }

protected:
    ~TaskLoadData() override = default;

private:
    sptr_t<ConfigurationBase> configuration;
    std::vector<sptr_t<ConfUpdateAction>> actions;
    bool columnLayoutChanged = false;
};

// Recomputes the data of an edited copy of the shown configuration and refreshes the view.
class TaskUpdateData : public TaskBase {
public:
    TaskUpdateData(sptr_t<ConfigurationBase> configuration, bool keepColumnLayout);
    TaskUpdateData(const TaskUpdateData&) = default;
    TaskUpdateData& operator=(const TaskUpdateData&) = default;

    void preStartInGUIThread() override;
    void doTaskInServiceThread() override;
    // Reports the end to the pane also when cancelled, so that it enables its views again.
    void postStopInGUIThread() override;

    const sptr_t<ConfigurationBase>& getConfiguration() const { return configuration; }
    bool getKeepColumnLayout() const { return keepColumnLayout; }

protected:
    ~TaskUpdateData() override = default;

private:
    sptr_t<ConfigurationBase> configuration;
    bool keepColumnLayout;
};

} // namespace brisel_2_9
