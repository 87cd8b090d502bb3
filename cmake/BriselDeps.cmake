# Outside packages, all from Debian (scripts/install-deps.sh installs them).

# Debian ships no wxWidgetsConfig.cmake: FindwxWidgets runs wx-config.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS xrc html adv core xml base)
if(NOT TARGET wxWidgets::wxWidgets)
  # An IMPORTED target makes wx's include folders -isystem, so our warnings stay ours.
  add_library(wxWidgets::wxWidgets INTERFACE IMPORTED)
  set_target_properties(wxWidgets::wxWidgets PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${wxWidgets_INCLUDE_DIRS}"
    INTERFACE_COMPILE_DEFINITIONS "${wxWidgets_DEFINITIONS}"
    INTERFACE_COMPILE_OPTIONS "${wxWidgets_CXX_FLAGS}"
    INTERFACE_LINK_LIBRARIES "${wxWidgets_LIBRARIES}")
endif()

find_package(Boost 1.74 REQUIRED)              # header-only parts (string algorithms)
find_package(TBB 2021 REQUIRED CONFIG COMPONENTS tbb)
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)
if(BRISEL_BUILD_TESTS)
  find_package(GTest 1.12 REQUIRED CONFIG)
endif()
if(BRISEL_BUILD_BENCH)
  find_package(benchmark REQUIRED CONFIG)
endif()
