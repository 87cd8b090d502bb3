list(APPEND BRISEL_SOURCES
  model/common_grid_pane.cpp
  model/model_tabular.cpp
  model/value_order.cpp
  model/model_source.cpp
  model/model_assembly.cpp
  model/view_columns.cpp
)
