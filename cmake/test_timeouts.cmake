# Time limits of the test entries, from each entry's own duration in a full run on two cores (a
# fresh build tree, `ctest -j2`, other entries running beside it): eight times that duration and
# never under three minutes. A hung entry then ends within minutes of its usual end, while a
# healthy one on a loaded machine stays far from its limit. Entries that take under 23 s there
# are not listed and get the three minutes. When an entry's duration changes much, update its
# figure here from such a run's output.
include_guard(GLOBAL)

set(OSTREL_TEST_FLOOR_SECONDS 180)
# A sanitizer build runs every entry several times slower; its script scales every limit by this.
set(OSTREL_TEST_TIME_SCALE 1 CACHE STRING "Factor on every test entry's time limit")
# The same factor for the tests' own limits (ostrel/common/testing/time_scale.h), linked into
# every test program.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test_time_scale.cpp
     CONTENT "extern const int ostrel_test_time_scale = ${OSTREL_TEST_TIME_SCALE};\n")
add_library(ostrel_test_time_scale STATIC ${CMAKE_BINARY_DIR}/test_time_scale.cpp)
set(OSTREL_TEST_MARGIN 8)
set(OSTREL_TEST_TWO_CORE_SECONDS
  ui_e2e_frame 94
  ui_e2e_operations 78
  ui_e2e_refs 72
  ui_e2e_commitPanel 71
  ui_e2e_historyPanelViews 54
  ui_e2e_codeStage 44
  ui_browser_ops 44
  ui_browser_frame 43
  ui_e2e_window 42
  ui_lint 40
  ui_browser_page 38
  ui_e2e_security 38
  ui_e2e_conflictLens 34
  ui_e2e_history 34
  ui_browser_settings 33
  ui_e2e_rtlLayout 30
  git_core_status_tests 29
  ui_browser_history 29
  ui_browser_refs 29
  ui_e2e_historyStrip 27
  ui_browser_localisation 25
  format_check 23)

# Sets the time limit of each named test entry; call it in the directory that added the entries.
function(ostrel_size_test_timeouts)
  foreach(test ${ARGN})
    set(limit ${OSTREL_TEST_FLOOR_SECONDS})
    list(FIND OSTREL_TEST_TWO_CORE_SECONDS ${test} at)
    if(at GREATER -1)
      math(EXPR at "${at} + 1")
      list(GET OSTREL_TEST_TWO_CORE_SECONDS ${at} seconds)
      math(EXPR sized "${seconds} * ${OSTREL_TEST_MARGIN}")
      if(sized GREATER limit)
        set(limit ${sized})
      endif()
    endif()
    math(EXPR limit "${limit} * ${OSTREL_TEST_TIME_SCALE}")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${limit})
  endforeach()
endfunction()
