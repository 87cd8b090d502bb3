list(APPEND BRISEL_SOURCES
  export/document_stream.cpp
  export/export_grid.cpp
  export/writer_csv.cpp
  export/writer_html.cpp
)
