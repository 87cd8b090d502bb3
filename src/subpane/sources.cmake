list(APPEND BRISEL_SOURCES
  subpane/sub_pane_base.cpp
  subpane/sub_pane_visitor.cpp
  subpane/toolbar.cpp
)
