list(APPEND BRISEL_SOURCES
  layout/layout_quintor.cpp
  layout/layout_quintor_assembly.cpp
  layout/layout_quintor_source.cpp
)
