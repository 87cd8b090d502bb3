list(APPEND BRISEL_SOURCES
  configuration/conf_update_action.cpp
  configuration/progress.cpp
)
