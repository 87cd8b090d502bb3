list(APPEND BRISEL_SOURCES
  filesearch/file_finder_callbacks.cpp
)
