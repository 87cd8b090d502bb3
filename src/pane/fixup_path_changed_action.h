// The update action that carries a new path mapping to a configuration (the host changed where the
// result's files are to be found). It holds its own copy of the mapping.
#pragma once

#include "configuration/conf_update_action.h"
#include "configuration/configuration.h"

namespace brisel_2_9 {

class FixupPathChangedAction : public ConfUpdateAction {
public:
    explicit FixupPathChangedAction(const path_mapping_t& mapping) : m_mapping(mapping) {}

    // Gives the configuration the mapping; always succeeds.
    bool execute(sptr_t<ConfigurationBase> configuration) override
    {
        if (configuration)
            configuration->setMapping(m_mapping);
        return true;
    }

    const path_mapping_t& getMapping() const { return m_mapping; }

protected:
    ~FixupPathChangedAction() override = default;

private:
    const path_mapping_t m_mapping;
};

} // namespace brisel_2_9
