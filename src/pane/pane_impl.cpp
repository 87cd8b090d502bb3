// PaneImpl: creation, the configuration, change handling and closing.
#include "pane/pane_impl.h"

#include <sstream>

#include <wx/app.h>
#include <wx/thread.h>

#include "configuration/conf_update_action.h"
#include "configuration/configuration_data.h"
#include "configuration/tasks.h"
#include "core/debug_log.h"
#include "pane/fixup_path_changed_action.h"
#include "pane/manager.h"
#include "subpane/toolbar.h"

namespace brisel_2_9 {

sptr_t<Pane> PaneImpl::create(Manager& manager, wxWindow* parent, sptr_t<stavro::ISessionStorageAccessor> storage,
                              const wchar_t* name)
{
    sptr_t<PaneImpl> pane(new PaneImpl(manager, parent, std::move(storage), std::wstring(name ? name : L"")));
    pane->m_nativeEditorRequested.connect(manager.m_nativeEditorRequested);
    return pane;
}

PaneImpl::PaneImpl(Manager& manager, wxWindow* parent, sptr_t<stavro::ISessionStorageAccessor> storage,
                   const std::wstring& name)
    : m_manager(&manager), m_parent(parent), m_sessionStorage(std::move(storage)), m_name(name)
{
}

PaneImpl::~PaneImpl()
{
    // The windows stay with the host; a toolbar click that comes later must not reach this pane.
    if (ToolBar* toolBar = m_toolBar.get())
        toolBar->detach();
}

unsigned PaneImpl::release() const
{
    if (!wxTheApp || wxThread::IsMain())
        return Pane::release();
    if (const unsigned left = release_unless_last())
        return left;
    // The last reference: the GUI thread gives it back, destroying the pane there.
    wxTheApp->CallAfter([this] { Pane::release(); });
    return 1;
}

sptr_t<PaneImpl> toPaneImpl(const sptr_t<Pane>& pane)
{
    return olmix2::static_sptr_cast<PaneImpl>(pane);
}

sptr_t<ConfigurationBase> PaneImpl::getConfiguration() const
{
    return m_configuration;
}

void PaneImpl::setConfiguration(sptr_t<ConfigurationBase> configuration)
{
    m_configuration = std::move(configuration);
    for (SubPaneBase* subPane : getSubPanes())
        subPane->setConfiguration(m_configuration);
}

void PaneImpl::close()
{
    const sptr_t<PaneImpl> self(this); // dropping the configuration's link may release the last other reference
    std::lock_guard stateLock(m_stateLock);
    m_state = PANE_STATE_CLOSING;
    {
        std::lock_guard taskLock(m_taskLock);
        if (m_loadTask)
            m_loadTask->cancel();
        m_loadTask.reset();
        if (m_updateTask)
            m_updateTask->cancel();
        m_updateTask.reset();
        if (m_fileSearchTask)
            m_fileSearchTask->cancel();
        m_fileSearchTask.reset();
        m_pending.clear();
    }
    if (ToolBar* toolBar = m_toolBar.get())
        toolBar->detach();
    // Every task step that could still arrive finds its task cancelled, so nothing needs the
    // configuration's way back to this pane: dropping it breaks the pane <-> configuration cycle.
    if (m_configuration && m_configuration->getAssociatedPane() == self)
        m_configuration->setAssociatedPane(sptr_t<PaneImpl>());
}

sptr_t<TaskLoadData> PaneImpl::getLoadTask() const
{
    std::lock_guard taskLock(m_taskLock);
    return m_loadTask;
}

sptr_t<TaskUpdateData> PaneImpl::getUpdateTask() const
{
    std::lock_guard taskLock(m_taskLock);
    return m_updateTask;
}

sptr_t<vantri_1_4::IGUITask> PaneImpl::getFileSearchTask() const
{
    std::lock_guard taskLock(m_taskLock);
    return m_fileSearchTask;
}

void PaneImpl::loadConfiguration(sptr_t<ConfigurationBase> configuration)
{
    if (!configuration || m_state == PANE_STATE_CLOSING)
        return;
    if (m_state == PANE_STATE_READY && m_configuration) {
        {
            std::lock_guard taskLock(m_taskLock);
            if (m_updateTask) {
                // The update's main step may be changing the current configuration: ask it later.
                m_pending.push_back(PendingRequest{nullptr, false, configuration});
                return;
            }
        }
        if (m_configuration->targetChangeNeeded(configuration)) {
            std::lock_guard stateLock(m_stateLock);
            if (m_state != PANE_STATE_CLOSING) {
                const sptr_t<ConfigurationDataInput> input = configuration->getDataInput();
                m_configuration->initTargetInGUI(sptr_t<PaneImpl>(this), input->target1, input->filterName, input->doi);
            }
            return;
        }
    }
    setConfiguration(configuration);
    configuration->setAssociatedPane(sptr_t<PaneImpl>(this));
    startLoadTask();
}

void PaneImpl::startLoadTask()
{
    if (!m_configuration)
        return;
    if (g_debugLog.isOn()) {
        std::wostringstream line;
        line << L"[brisel] " << L"PaneImpl::startLoadTask() configurationId=" << m_configuration->getInstanceId()
             << std::endl;
        g_debugLog.write(line.str());
    }
    std::lock_guard taskLock(m_taskLock);
    sptr_t<TaskLoadData> task(new TaskLoadData(m_configuration));
    if (m_loadTask)
        m_loadTask->cancel();
    m_loadTask = task;
    if (m_updateTask)
        m_updateTask->cancel();
    m_updateTask.reset();
    if (m_fileSearchTask)
        m_fileSearchTask->cancel();
    m_fileSearchTask.reset();
    // Changes that waited for an update now wait for the load; loads that waited are superseded.
    for (PendingRequest& request : m_pending) {
        if (request.action)
            task->addConfUpdateAction(request.action, request.columnLayoutChanged);
    }
    m_pending.clear();
    if (Manager* manager = m_manager.load())
        manager->m_runTaskRequested.emit(sptr_t<vantri_1_4::IServiceTask>(task), m_name, 0);
}

void PaneImpl::onLoadTaskFinished(sptr_t<TaskLoadData> task)
{
    std::lock_guard taskLock(m_taskLock);
    if (m_loadTask == task)
        m_loadTask.reset();
}

void PaneImpl::onUpdateTaskFinished(sptr_t<TaskUpdateData> task)
{
    // A request that waited may re-target the shown view, which takes the state lock: it is taken
    // first here, so that the state lock is never requested under the task lock.
    std::lock_guard stateLock(m_stateLock);
    std::lock_guard taskLock(m_taskLock);
    if (m_updateTask == task)
        m_updateTask.reset();
    if (m_updateTask)
        return; // another update still runs: its end enables the views
    runPendingRequests();
    if (!m_updateTask)
        enableSubPanes(true);
}

void PaneImpl::runPendingRequests()
{
    // Called under the state lock and the task lock, with no update running. Stops as soon as a
    // request started a task of its own; what is left waits for that task.
    while (!m_pending.empty() && !m_updateTask && !m_loadTask && m_state != PANE_STATE_CLOSING) {
        if (m_pending.front().load) {
            const sptr_t<ConfigurationBase> configuration = m_pending.front().load;
            m_pending.pop_front();
            loadConfiguration(configuration);
            continue;
        }
        // Actions that waited together run as one.
        std::vector<sptr_t<ConfUpdateAction>> actions;
        bool columnLayoutChanged = false;
        while (!m_pending.empty() && m_pending.front().action) {
            actions.push_back(m_pending.front().action);
            columnLayoutChanged = columnLayoutChanged || m_pending.front().columnLayoutChanged;
            m_pending.pop_front();
        }
        const sptr_t<ConfUpdateAction> action =
            actions.size() == 1 ? actions.front() : sptr_t<ConfUpdateAction>(new CompositeConfUpdateAction(actions));
        applyConfUpdateAction(action, columnLayoutChanged);
    }
}

void PaneImpl::moveLoadTaskTo(sptr_t<PaneImpl> target)
{
    if (!target || target.get() == this)
        return;
    std::lock_guard ownLock(m_taskLock);
    std::lock_guard targetLock(target->m_taskLock);
    if (target->m_loadTask)
        target->m_loadTask->cancel();
    target->m_loadTask = std::move(m_loadTask);
    m_loadTask.reset();
    if (target->m_updateTask)
        target->m_updateTask->cancel();
    target->m_updateTask.reset();
    if (target->m_fileSearchTask)
        target->m_fileSearchTask->cancel();
    target->m_fileSearchTask.reset();
    target->m_pending.clear();
}

void PaneImpl::setFileSearchTask(sptr_t<vantri_1_4::IGUITask> task, const ConfigurationBase* owner)
{
    sptr_t<vantri_1_4::IGUITask> replaced; // released after the lock
    std::lock_guard taskLock(m_taskLock);
    if (task && (m_state == PANE_STATE_CLOSING || (owner && owner->isCanceled()))) {
        task->cancel();
        // A question of a cancelled load (a finder still running after a new load began) must
        // not push out the new load's question: the pane could not cancel that one any more.
        if (m_fileSearchTask && !m_fileSearchTask->isCanceled())
            return;
    }
    replaced = std::exchange(m_fileSearchTask, std::move(task));
}

void PaneImpl::clearFileSearchTask(const vantri_1_4::IGUITask* task)
{
    sptr_t<vantri_1_4::IGUITask> cleared; // released after the lock
    std::lock_guard taskLock(m_taskLock);
    if (task && m_fileSearchTask.get() == task)
        cleared = std::move(m_fileSearchTask);
}

void PaneImpl::detachManager()
{
    // The manager's signals disconnect themselves from this pane's as they go.
    close();
    m_manager = nullptr;
}

std::wstring PaneImpl::getAdditionalParameter(const std::wstring& name) const
{
    const Manager* manager = m_manager.load();
    if (!manager)
        return std::wstring();
    const olmix2::variant_t* value = manager->getAdditionalParameters().find(name.c_str());
    if (!value || !value->wide())
        return std::wstring();
    return value->wide();
}

void PaneImpl::publishHelpKeyword(const std::wstring& keyword)
{
    Manager* manager = m_manager.load();
    if (keyword.empty() || !manager)
        return;
    manager->m_helpKeywordChanged.emit(sptr_t<Pane>(this), keyword);
}

void PaneImpl::notifyStateChanged()
{
    if (Manager* manager = m_manager.load())
        manager->m_paneStateChanged.emit(sptr_t<Pane>(this));
}

void PaneImpl::handlePathFixupChanged(const path_mapping_t& mapping)
{
    // The action copies the mapping now: the host may drop its own right after this call.
    applyConfUpdateAction(sptr_t<ConfUpdateAction>(new FixupPathChangedAction(mapping)), false);
}

void PaneImpl::handleFilterChanged()
{
    applyConfUpdateAction(sptr_t<ConfUpdateAction>(new ConfUpdateAction), false);
}

void PaneImpl::refreshData()
{
    handleFilterChanged();
}

void PaneImpl::refreshView()
{
    for (SubPaneBase* subPane : getSubPanes())
        subPane->refresh();
}

void PaneImpl::enableSubPanes(bool enable)
{
    for (SubPaneBase* subPane : getSubPanes())
        subPane->setEnabled(enable);
}

void PaneImpl::onDataLoaded(sptr_t<ConfigurationBase> configuration)
{
    std::lock_guard stateLock(m_stateLock);
    if (m_state == PANE_STATE_CLOSING || !configuration)
        return;
    // Filling can re-enter the pane (signals reach the host): a pane closed meanwhile stays closed.
    if (configuration->fillPaneGUI() && setState(PANE_STATE_READY))
        notifyStateChanged();
}

void PaneImpl::onDataUpdated(sptr_t<ConfigurationBase> configuration, bool keepColumnLayout)
{
    std::lock_guard stateLock(m_stateLock);
    if (m_state == PANE_STATE_CLOSING || !configuration)
        return;
    configuration->updatePaneGUI(keepColumnLayout);
}

void PaneImpl::applyConfUpdateAction(sptr_t<ConfUpdateAction> action, bool columnLayoutChanged)
{
    std::lock_guard taskLock(m_taskLock);
    if (!action)
        return;
    if (m_loadTask) {
        m_loadTask->addConfUpdateAction(std::move(action), columnLayoutChanged);
        return;
    }
    if (m_state != PANE_STATE_READY)
        return; // loading without a load, closing or showing a message: the change is dropped
    if (m_updateTask) {
        m_pending.push_back(PendingRequest{std::move(action), columnLayoutChanged, nullptr});
        return;
    }
    startUpdate(std::move(action), columnLayoutChanged);
}

void PaneImpl::startUpdate(sptr_t<ConfUpdateAction> action, bool columnLayoutChanged)
{
    enableSubPanes(false);
    const sptr_t<ConfigurationBase> clone = m_configuration ? m_configuration->clone() : sptr_t<ConfigurationBase>();
    if (!clone || !action->execute(clone)) {
        enableSubPanes(true);
        return;
    }
    setConfiguration(clone);
    sptr_t<TaskUpdateData> task(new TaskUpdateData(clone, !columnLayoutChanged));
    if (m_updateTask)
        m_updateTask->cancel();
    m_updateTask = task;
    if (Manager* manager = m_manager.load())
        manager->m_runTaskRequested.emit(sptr_t<vantri_1_4::IServiceTask>(task), m_name, 0);
}

} // namespace brisel_2_9
