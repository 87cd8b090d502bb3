// A change to a pane's content (a new path mapping, a changed filter, a refresh) as an action that
// edits a configuration. The pane runs it on a clone of the configuration it shows and starts an
// update only when it succeeds; while a pane loads, actions wait on its load task and then run as
// one CompositeConfUpdateAction. Hosts may derive their own actions.
#pragma once

#include <vector>

#include "core/sptr.h"

namespace brisel_2_9 {

class ConfigurationBase;

class ConfUpdateAction : public ref_counter_t<object_interface_t> {
public:
    ConfUpdateAction() = default;
    ConfUpdateAction(const ConfUpdateAction&) = default;
    ConfUpdateAction& operator=(const ConfUpdateAction&) = default;

    // Edits the configuration; true lets the update go on, false abandons it. The plain action
    // changes nothing and succeeds, which makes the pane recompute its data.
    virtual bool execute(sptr_t<ConfigurationBase> configuration);

protected:
    ~ConfUpdateAction() override = default;
};

// Runs its actions in order and stops at the first that fails.
class CompositeConfUpdateAction : public ConfUpdateAction {
public:
    explicit CompositeConfUpdateAction(std::vector<sptr_t<ConfUpdateAction>> actions);

    bool execute(sptr_t<ConfigurationBase> configuration) override;
    const std::vector<sptr_t<ConfUpdateAction>>& actions() const { return m_actions; }

protected:
    ~CompositeConfUpdateAction() override = default;

private:
    const std::vector<sptr_t<ConfUpdateAction>> m_actions;
};

} // namespace brisel_2_9
