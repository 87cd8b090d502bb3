list(APPEND BRISEL_SOURCES
  configuration/progress.cpp
)
