list(APPEND BRISEL_SOURCES
  export/writer_csv.cpp
  export/writer_html.cpp
)
