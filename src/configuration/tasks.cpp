/*
 * Carries a configuration through the host's three task steps. The first GUI step shows the
 * loading message and holds the pane's manager. The service step runs the configuration's data
 * work inside its own scheduler arena. The last GUI step gives the manager back and reports the
 * result to the pane. A cancelled load drops its queued changes, while a cancelled update still
 * reports its end.
 */
#include "configuration/tasks.h"

#include <sstream>

#include <oneapi/tbb/task_arena.h>

#include "core/debug_log.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"

namespace brisel_2_9 {

// A copy takes over the cancel flag only, so it starts without a held manager.
TaskBase::TaskBase(const TaskBase& other) : ref_counter_t(other), m_canceled(other.m_canceled.load()) {}

TaskBase::~TaskBase() = default;

void TaskBase::holdManager(const sptr_t<ConfigurationBase>& configuration)
{
    // With no configuration or no associated pane, the held manager stays as it was.
    if (const sptr_t<PaneImpl> pane = configuration ? configuration->getAssociatedPane() : nullptr)
        m_manager = pane->getManager();
}

TaskBase& TaskBase::operator=(const TaskBase& other)
{
    // Assignment copies only the cancel flag and leaves any held manager in place.
    m_canceled.store(other.m_canceled.load());
    return *this;
}

void TaskBase::logStep(const ConfigurationBase* configuration, const wchar_t* event)
{
    if (!g_debugLog.isOn())
        return;
    std::wostringstream line;
    // A line without a configuration shows -1 as its id; the flag is written as 1 or 0 right after
    // the event text.
    line << L"[brisel] " << L"quintor configuration " << (configuration ? configuration->getInstanceId() : -1) << event
         << (isCanceled() ? 1 : 0) << std::endl;
    g_debugLog.write(line.str());
}

template <class Step> void TaskBase::runInScheduler(Step&& step)
{
    // The arena is the scheduler of this step: its workers serve the provider's parallel loops and
    // go when the step ends, also when it ends by an exception.
    tbb::task_arena arena(tbb::task_arena::automatic);
    arena.execute(std::forward<Step>(step));
}

TaskLoadData::TaskLoadData(sptr_t<ConfigurationBase> configuration_) : configuration(std::move(configuration_)) {}

void TaskLoadData::cancel()
{
    // The configuration is cancelled first so that its file search stops waiting, and the task's
    // own flag is set after that.
    if (configuration)
        configuration->cancel();
    TaskBase::cancel();
}

void TaskLoadData::addConfUpdateAction(sptr_t<ConfUpdateAction> action, bool layoutChanged)
{
    actions.push_back(std::move(action));
    // The flag only ever turns on: queued changes marked true then false still count as a column
    // layout change.
    columnLayoutChanged = columnLayoutChanged || layoutChanged;
}

void TaskLoadData::preStartInGUIThread()
{
    logStep(configuration.get(), L": TaskLoadData::preStartInGUIThread() canceled=");
    // A task cancelled before it starts holds no manager, so the last step takes a null one.
    if (isCanceled() || !configuration)
        return;
    holdManager(configuration);
    if (sptr_t<PaneImpl> pane = configuration->getAssociatedPane()) {
        pane->switchToMessageMode();
        pane->showLoadingMessage();
    }
}

void TaskLoadData::doTaskInServiceThread()
{
    logStep(configuration.get(), L": TaskLoadData::doTaskInServiceThread() canceled=");
    runInScheduler([this] {
        // The cancel flag is checked again inside the arena, since the task may have been
        // cancelled after the host started this step.
        if (!isCanceled() && configuration)
            configuration->fillPaneData(*this);
    });
}

void TaskLoadData::postStopInGUIThread()
{
    logStep(configuration.get(), L": TaskLoadData::postStopInGUIThread() canceled=");
    // The manager is taken before the early return, so a cancelled task releases it as well; the
    // local copy lets it go only after the pane calls below have returned.
    const sptr_t<Manager> manager = takeManager(); // given back when this step ends
    if (isCanceled() || !configuration)
        return;
    // The associated pane is read again before each call, so every call goes to the pane
    // associated at that moment.
    if (sptr_t<PaneImpl> pane = configuration->getAssociatedPane())
        pane->onDataLoaded(configuration);
    if (sptr_t<PaneImpl> pane = configuration->getAssociatedPane())
        pane->onLoadTaskFinished(sptr_t<TaskLoadData>(this));
    if (actions.empty())
        return;
    if (sptr_t<PaneImpl> pane = configuration->getAssociatedPane())
        pane->applyConfUpdateAction(sptr_t<ConfUpdateAction>(new CompositeConfUpdateAction(actions)),
                                    columnLayoutChanged);
}

TaskUpdateData::TaskUpdateData(sptr_t<ConfigurationBase> configuration_, bool keepColumnLayout_)
    : configuration(std::move(configuration_)), keepColumnLayout(keepColumnLayout_)
{
}

void TaskUpdateData::preStartInGUIThread()
{
    // A task cancelled before it starts holds no manager.
    if (!isCanceled() && configuration)
        holdManager(configuration);
}

void TaskUpdateData::doTaskInServiceThread()
{
    logStep(configuration.get(), L": TaskUpdateData::doTaskInServiceThread() canceled=");
    runInScheduler([this] {
        if (!isCanceled() && configuration)
            configuration->updatePaneData(*this);
    });
}

void TaskUpdateData::postStopInGUIThread()
{
    logStep(configuration.get(), L": TaskUpdateData::postStopInGUIThread() canceled=");
    const sptr_t<Manager> manager = takeManager(); // given back when this step ends
    if (!configuration)
        return;
    // The data is handed to the pane only when the update was not cancelled.
    if (!isCanceled()) {
        if (sptr_t<PaneImpl> pane = configuration->getAssociatedPane())
            pane->onDataUpdated(configuration, keepColumnLayout);
    }
    if (sptr_t<PaneImpl> pane = configuration->getAssociatedPane())
        pane->onUpdateTaskFinished(sptr_t<TaskUpdateData>(this));
}

} // namespace brisel_2_9
