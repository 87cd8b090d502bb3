#include "configuration/conf_update_action.h"

#include "configuration/configuration.h"

namespace brisel_2_9 {

bool ConfUpdateAction::execute(sptr_t<ConfigurationBase>)
{
    return true;
}

CompositeConfUpdateAction::CompositeConfUpdateAction(std::vector<sptr_t<ConfUpdateAction>> actions)
    : m_actions(std::move(actions))
{
}

bool CompositeConfUpdateAction::execute(sptr_t<ConfigurationBase> configuration)
{
    for (const sptr_t<ConfUpdateAction>& action : m_actions) {
        if (action && !action->execute(configuration))
            return false;
    }
    return true;
}

} // namespace brisel_2_9
