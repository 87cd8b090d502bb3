// The assembly view's layout: one row per instruction of the target's code, metrics linked by
// address range. ConfigurationQuintor creates it when the source view is skipped or has no data.
#pragma once

#include "layout/layout_quintor.h"

namespace brisel_2_9 {

class LayoutQuintorAssembly : public LayoutQuintor {
public:
    explicit LayoutQuintorAssembly(ConfigurationQuintor& configuration) : LayoutQuintor(configuration) {}
    LayoutQuintorAssembly(const LayoutQuintorAssembly&) = default;

    sptr_t<LayoutQuintor> clone() override;
    // An assembly view is never re-targeted in place.
    bool targetChangeNeeded(sptr_t<ConfigurationBase> other) override;
    // All rows in the window; a function instance selects its hottest row, any other target the
    // row of its address, which gets the target mark.
    bool initTargetInGUI(sptr_t<PaneImpl> pane, sptr_t<quor4_2::ITarget> target, const std::wstring& filterName,
                         DoiDescriptor doi) override;
    // An assembly sub-pane in the pane's content panel.
    bool fillPaneGUI(sptr_t<PaneImpl> pane) override;
    bool updatePaneGUI(sptr_t<PaneImpl> pane, bool keepColumnLayout) override;

protected:
    ~LayoutQuintorAssembly() override = default;

private:
    const ViewTraits& viewTraits() const override;
    bool restrictToTargetFile(quor4_2::IRecordSetQuery& query, std::wstring& error) const override;
};

} // namespace brisel_2_9
