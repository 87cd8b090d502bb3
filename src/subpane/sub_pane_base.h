// The abstract base of every sub-pane, the panel that shows a pane's content. The pane, its
// toolbar and the data layouts talk to sub-panes only through this interface; SubPaneTabular
// implements it. Sub-panes live on the GUI thread and belong to the wx window tree.
#pragma once

#include <wx/panel.h>

#include "core/sptr.h"
#include "olmix/signal.h"
#include "vantri/doi_descriptor.h"

namespace brisel_2_9 {

class ConfigurationBase;
class SubPaneVisitor;

class SubPaneBase : public wxPanel, public olmix2::subscriber_base_t {
public:
    // A child of the pane's content panel, with the theme border.
    explicit SubPaneBase(wxWindow* parent);
    // Not reference-counted: the pane destroys sub-panes through wx (Destroy). Both signals
    // disconnect their subscribers, and the sub-pane leaves every signal it subscribed to.
    ~SubPaneBase() override;

    // Whether a move to that hotspot of the data-of-interest column is possible from the current
    // row; the toolbar enables its hotspot tools from these.
    virtual bool canGoToLargestHotspot() = 0;
    virtual bool canGoToPreviousHotspot() = 0;
    virtual bool canGoToNextHotspot() = 0;
    virtual bool canGoToSmallestHotspot() = 0;
    // Makes that hotspot row the current and only selected row and scrolls it into view.
    virtual void goToLargestHotspot() = 0;
    virtual void goToPreviousHotspot() = 0;
    virtual void goToNextHotspot() = 0;
    virtual void goToSmallestHotspot() = 0;
    // What the pane reports as its own state while it shows content (0: content shown).
    virtual int getState() = 0;
    // Makes the designated column the data-of-interest column, emits m_changed and redraws.
    virtual void setDoi(const vantri_1_4::DoiDescriptor& doi) = 0;
    virtual void refresh() = 0;
    // Double dispatch on the concrete class: a class tries its own visit first and falls back to
    // exactly one more general one. The base visits itself as a base and returns that answer.
    virtual bool accept(SubPaneVisitor& visitor);
    // Enables or disables the grid for user input (off while the pane applies a change).
    virtual void setEnabled(bool enabled) = 0;

    // Takes a reference to the new configuration before dropping the old one, so handing over the
    // held configuration again keeps it alive. Null is allowed.
    void setConfiguration(sptr_t<ConfigurationBase> configuration);
    const sptr_t<ConfigurationBase>& getConfiguration() const noexcept { return m_configuration; }

    // Something the toolbar shows may have changed: the selection or the data-of-interest column.
    olmix2::signal_t<> m_changed;
    // The user made another column the data-of-interest column.
    olmix2::signal_t<vantri_1_4::DoiDescriptor> m_doiChanged;

protected:
    sptr_t<ConfigurationBase> m_configuration;
};

} // namespace brisel_2_9
