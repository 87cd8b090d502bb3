// The pane behind every Pane handle: in the host's window it shows either its content frame (the
// toolbar above a panel holding the sub-panes a layout creates) or a stack of in-place messages
// (loading, error, the file search's panel). It keeps its current configuration, its state and
// its sub-panes. A pane made without a parent window creates no windows; its states still move.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <wx/weakref.h>

#include "pane/pane.h"
#include "pindar/inplace_gui_item.h"
#include "pindar/inplace_static_text.h"
#include "pindar/inplace_window_stack.h"
#include "subpane/sub_pane_base.h"
#include "vantri/gui_task.h"

class wxPanel;
class wxWindow;

namespace brisel_2_9 {

class Manager;
class ToolBar;
class ConfUpdateAction;
class TaskLoadData;
class TaskUpdateData;

class PaneImpl : public Pane {
public:
    // Fed by the source view's editor request; forwards to the manager's signal of the same name.
    olmix2::signal_t<const wchar_t*, unsigned, unsigned> m_nativeEditorRequested;

    // What Manager::createPane calls: a pane without windows whose editor requests reach the manager.
    static sptr_t<Pane> create(Manager& manager, wxWindow* parent, sptr_t<stavro::ISessionStorageAccessor> storage,
                               const wchar_t* name);
    PaneImpl(Manager& manager, wxWindow* parent, sptr_t<stavro::ISessionStorageAccessor> storage,
             const std::wstring& name);

    // The host's queries and change notifications.
    const wchar_t* getTitle() override;
    const wchar_t* getToolTip() override;
    sptr_t<Picture> getIcon() override;
    int getState() override;
    void setDoi(DoiDescriptor doi) override;
    void handlePathFixupChanged(const path_mapping_t& mapping) override;
    void handleFilterChanged() override;
    void refreshData() override;
    void refreshView() override;

    // The content frame and its sub-panes (GUI thread).
    virtual void destroySubPanes();
    virtual void layoutSubPanes();
    void createGUI(const std::wstring& name);
    void destroyGUI();
    void addSubPane(SubPaneBase* subPane);
    void addSubPane(SubPaneBase* subPane, const std::wstring& title);
    SubPaneBase* getActiveSubPane() const { return m_activeSubPane.get(); }
    void setActiveSubPane(SubPaneBase* subPane);
    // The sub-panes whose windows still exist, in the order they were added.
    std::vector<SubPaneBase*> getSubPanes() const;
    wxWindow* getContentPanel() const;
    ToolBar* getToolBar() const;
    void updateHotspotTools();
    void enableSubPanes(bool enable);

    // In-place messages (GUI thread). The operations that show something enter message mode first
    // when the pane still shows its frame.
    void switchToMessageMode();
    void clearMessages();
    void showLoadingMessage();
    void showErrorMessage(const std::wstring& header, const std::wstring& text);
    void addTextMessage(sptr_t<Picture> picture, const std::wstring& header, const std::wstring& text);
    void showWarningPanel(const std::wstring& title, wxWindow* panel);
    void popMessage();
    void hideLastMessage(bool restore);
    pindar_1_0::InplaceControlParent getInplaceControlParent() const;
    const sptr_t<pindar_1_0::InplaceWindowStack>& getMessageStack() const { return m_messageStack; }

    // The configuration and the pane's life.
    Manager* getManager() const { return m_manager.load(); }
    sptr_t<ConfigurationBase> getConfiguration() const;
    const std::wstring& getName() const { return m_name; }
    void setConfiguration(sptr_t<ConfigurationBase> configuration);
    // The pane is being deleted: it enters its closing state for good.
    void close();
    // The manager is going away: nothing may reach it through this pane any more.
    void detachManager();

    // Service thread: the manager's additional parameter as non-empty wide text, else empty.
    std::wstring getAdditionalParameter(const std::wstring& name) const;
    // Service thread: tells the host the help keyword of the view being built (nothing for empty).
    void publishHelpKeyword(const std::wstring& keyword);

    // A configuration handed to the pane (the configuration's fillPane): re-targets the shown view
    // in place when the current configuration can, else installs it and starts a load task.
    void loadConfiguration(sptr_t<ConfigurationBase> configuration);
    void startLoadTask();
    void onLoadTaskFinished(sptr_t<TaskLoadData> task);
    void onUpdateTaskFinished(sptr_t<TaskUpdateData> task);
    // The load task moves to the target pane, which cancels what it was doing.
    void moveLoadTaskTo(sptr_t<PaneImpl> target);
    // Any thread: registers the file-search task that waits for the user's answer, so that a new
    // load or closing can cancel it. A task arriving at a closing pane, or whose configuration is
    // cancelled, is cancelled at once: nobody would show its question.
    void setFileSearchTask(sptr_t<vantri_1_4::IGUITask> task, const ConfigurationBase* owner = nullptr);
    // Drops the registration only while it is still this task: an answered question never drops a
    // newer one.
    void clearFileSearchTask(const vantri_1_4::IGUITask* task);
    std::recursive_mutex& getStateLock() const { return m_stateLock; }
    std::recursive_mutex& getTaskLock() const { return m_taskLock; }
    sptr_t<TaskLoadData> getLoadTask() const;
    sptr_t<TaskUpdateData> getUpdateTask() const;
    sptr_t<vantri_1_4::IGUITask> getFileSearchTask() const;

    // The last step of a load: the configuration fills the pane's content (GUI thread).
    void onDataLoaded(sptr_t<ConfigurationBase> configuration);
    // The last step of an update: the configuration refreshes the shown content (GUI thread).
    void onDataUpdated(sptr_t<ConfigurationBase> configuration, bool keepColumnLayout);

    // A change to the content; without a running load the pane recomputes only content it shows.
    void applyConfUpdateAction(sptr_t<ConfUpdateAction> action, bool columnLayoutChanged);

    // A pane and its windows are destroyed on the GUI thread: a last reference given back on
    // another thread (a service step's) is given back on the GUI thread instead.
    unsigned release() const override;

protected:
    ~PaneImpl() override;

private:
    // Writes the state unless the pane is closing; answers whether it did.
    bool setState(pane_state_t state);
    void notifyStateChanged();
    // The message stack, entering message mode first when the pane has a window but no stack.
    pindar_1_0::InplaceWindowStack* messageStack();
    void pushTextItem(sptr_t<Picture> picture, const std::wstring& header, const std::wstring& text);
    void pushTextItem(const wchar_t* commonPicture, const std::wstring& header, const std::wstring& text);

    // Null once the manager is gone. A running task step keeps the manager alive (the task holds
    // it from its first step to its last), so the service thread reads it safely meanwhile.
    std::atomic<Manager*> m_manager;
    wxWindow* m_parent;
    sptr_t<stavro::ISessionStorageAccessor> m_sessionStorage;
    std::wstring m_name;
    // The frame's windows belong to the host's window, which may destroy them before the pane
    // goes: weak references notice that.
    wxWeakRef<ToolBar> m_toolBar;
    wxWeakRef<wxPanel> m_contentPanel;
    sptr_t<pindar_1_0::InplaceWindowStack> m_messageStack;
    // The host may destroy the sub-panes' windows before the pane: weak references skip them then.
    std::vector<wxWeakRef<SubPaneBase>> m_subPanes;
    wxWeakRef<SubPaneBase> m_activeSubPane;
    sptr_t<ConfigurationBase> m_configuration;
    mutable std::recursive_mutex m_stateLock;
    mutable std::recursive_mutex m_taskLock;
    // Written on the GUI thread; read also by the file search on the service thread.
    std::atomic<pane_state_t> m_state{PANE_STATE_LOADING};
    sptr_t<TaskLoadData> m_loadTask;
    sptr_t<TaskUpdateData> m_updateTask;
    sptr_t<vantri_1_4::IGUITask> m_fileSearchTask;

    // Changes that reached the pane while an update task ran: the configuration must not be cloned
    // or asked while the update's main step changes it, so they wait and run, in arrival order,
    // when it ends. An entry is an action (with its column-layout flag) or a configuration to load.
    struct PendingRequest {
        sptr_t<ConfUpdateAction> action;
        bool columnLayoutChanged = false;
        sptr_t<ConfigurationBase> load;
    };
    std::deque<PendingRequest> m_pending;
    void runPendingRequests();
    void startUpdate(sptr_t<ConfUpdateAction> action, bool columnLayoutChanged);
};

// Every pane the manager hands out is a PaneImpl.
sptr_t<PaneImpl> toPaneImpl(const sptr_t<Pane>& pane);

} // namespace brisel_2_9
