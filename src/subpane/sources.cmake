list(APPEND BRISEL_SOURCES
  subpane/sub_pane_base.cpp
  subpane/sub_pane_visitor.cpp
  subpane/toolbar.cpp
  subpane/heat_map.cpp
  subpane/sub_pane_tabular.cpp
  subpane/sub_pane_tabular_menu.cpp
  subpane/sub_pane_export.cpp
  subpane/sub_pane_source.cpp
  subpane/sub_pane_assembly.cpp
)
