# brisel_platform_library(<name> SOURCES ... [LIBS ...])
#   One shared library per platform layer; includes are rooted at platform/ ("olmix/variant.h").
function(brisel_platform_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/platform)
  target_link_libraries(${name} PUBLIC ${A_LIBS} Threads::Threads)
endfunction()

# brisel_link_sanitizer_defaults(<target> ...)
#   Links the sanitizer build's built-in leak suppressions into the programs (nothing otherwise).
function(brisel_link_sanitizer_defaults)
  if(TARGET brisel_sanitizer_defaults)
    foreach(target ${ARGN})
      target_link_libraries(${target} PRIVATE brisel_sanitizer_defaults)
    endforeach()
  endif()
endfunction()

# brisel_add_test(<name> SOURCES ... [LIBS ...] [GUI] [SERIAL] [ENV VAR=value ...]
#                 [RESOURCE_LOCK name] [LABEL label])
#   One test binary per area. GUI binaries start wx through tests/support/wx_test_main.cpp and are
#   labelled "gui"; the others use GoogleTest's own main. Every test gets a timeout and the
#   sanitizer settings of the build, and oneTBB a few threads (tests/support/tbb_workers.cpp).
#   LABEL gives another label instead ("tbb": tests that drive oneTBB's parallel loops, left out
#   of the ThreadSanitizer run). SERIAL tests run with no other test beside them (those that
#   simulate input on the shared display).
function(brisel_add_test name)
  cmake_parse_arguments(A "GUI;SERIAL" "RESOURCE_LOCK;LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE brisel_test_tbb_workers)
  if(A_GUI)
    target_link_libraries(${name} PRIVATE ${A_LIBS} brisel_test_support_wx GTest::gtest GTest::gmock)
    set(labels gui)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} brisel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    set(labels unit)
  endif()
  # One label a test: the discovery script's property list does not keep a list value whole.
  if(A_LABEL)
    set(labels ${A_LABEL})
  endif()
  brisel_link_sanitizer_defaults(${name})
  set(env
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:ignore_noninstrumented_modules=1:halt_on_error=0:exitcode=66"
    "GDK_BACKEND=x11" "NO_AT_BRIDGE=1" ${A_ENV})
  set(lock)
  if(A_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${A_RESOURCE_LOCK})
  endif()
  if(A_SERIAL)
    list(APPEND lock RUN_SERIAL TRUE)
  endif()
  # The environment goes in through the emulator slot, which CMake uses for the discovery run and
  # for every test run alike (a list-valued ENVIRONMENT does not survive gtest_discover_tests).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${env}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS "${labels}" ${lock})
endfunction()
