// The source view's layout: one row per line of the target's source file, metrics linked by line.
// ConfigurationQuintor tries it first; a source view of the same file is re-targeted in place.
#pragma once

#include "layout/layout_quintor.h"

namespace brisel_2_9 {

class LayoutQuintorSource : public LayoutQuintor {
public:
    explicit LayoutQuintorSource(ConfigurationQuintor& configuration) : LayoutQuintor(configuration) {}
    LayoutQuintorSource(const LayoutQuintorSource&) = default;

    sptr_t<LayoutQuintor> clone() override;
    // True when the other configuration shows the same source file as a source view.
    bool targetChangeNeeded(sptr_t<ConfigurationBase> other) override;
    // The window spans the target function's lines; a function instance selects its hottest
    // row, any other target the row of its line, which gets the target mark. Without a line the
    // line-information warning is posted and the hottest row is selected.
    bool initTargetInGUI(sptr_t<PaneImpl> pane, sptr_t<quor4_2::ITarget> target, const std::wstring& filterName,
                         DoiDescriptor doi) override;
    // A source sub-pane in the pane's content panel, its editor requests forwarded to the pane.
    bool fillPaneGUI(sptr_t<PaneImpl> pane) override;
    bool updatePaneGUI(sptr_t<PaneImpl> pane, bool keepColumnLayout) override;

protected:
    ~LayoutQuintorSource() override = default;

private:
    const ViewTraits& viewTraits() const override;
    bool restrictToTargetFile(quor4_2::IRecordSetQuery& query, std::wstring& error) const override;
};

} // namespace brisel_2_9
