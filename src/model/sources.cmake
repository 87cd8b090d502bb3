list(APPEND BRISEL_SOURCES
  model/common_grid_pane.cpp
)
