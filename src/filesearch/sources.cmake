list(APPEND BRISEL_SOURCES
  filesearch/file_finder_callbacks.cpp
  filesearch/file_search_panel.cpp
  filesearch/task_file_search.cpp
)
