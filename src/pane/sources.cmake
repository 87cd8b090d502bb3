list(APPEND BRISEL_SOURCES
  pane/manager.cpp
  pane/pane_content_desc.cpp
  pane/pane_impl.cpp
  pane/pane_impl_frame.cpp
)
