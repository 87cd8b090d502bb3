// What the host holds for one view window: title, tooltip, icon and state for its tab, the
// data-of-interest hand-over, and the change notifications (path mapping, filter, refreshes).
// Manager::createPane makes every pane; the concrete class is PaneImpl.
#pragma once

#include "configuration/configuration.h"
#include "core/sptr.h"
#include "olmix/signal.h"

namespace brisel_2_9 {

enum pane_state_t {
    PANE_STATE_READY = 0,   // the content frame shows data
    PANE_STATE_LOADING = 1, // no content yet, or a load is running
    PANE_STATE_CLOSING = 2, // the manager has deleted the pane
    PANE_STATE_MESSAGE = 3, // an error message or a warning panel stands in place of the content
};

class Pane : public ref_counter_t<object_interface_t>, public olmix2::subscriber_base_t {
public:
    // A data-of-interest column chosen inside one of the pane's views.
    olmix2::signal_t<DoiDescriptor> m_doiChanged;

    // Title and tooltip point into process-wide buffers that the next request of any pane
    // overwrites: copy them at once.
    virtual const wchar_t* getTitle() = 0;
    virtual const wchar_t* getToolTip() = 0;
    virtual sptr_t<Picture> getIcon() = 0;
    virtual int getState() = 0;
    virtual void setDoi(DoiDescriptor doi) = 0;
    virtual void handlePathFixupChanged(const path_mapping_t& mapping) = 0;
    virtual void handleFilterChanged() = 0;
    virtual void refreshData() = 0;
    virtual void refreshView() = 0;

protected:
    Pane() = default;
    ~Pane() override = default;
};

} // namespace brisel_2_9
