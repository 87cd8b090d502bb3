list(APPEND BRISEL_SOURCES
  configuration/conf_update_action.cpp
  configuration/configuration_data.cpp
  configuration/configuration_fill.cpp
  configuration/configuration_quintor.cpp
  configuration/progress.cpp
  configuration/tasks.cpp
)
