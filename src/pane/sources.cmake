list(APPEND BRISEL_SOURCES
  pane/pane_content_desc.cpp
)
