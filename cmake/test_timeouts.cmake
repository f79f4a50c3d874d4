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
  ui_e2e_history 140
  ui_e2e_frame 103
  ui_e2e_operations 101
  ui_e2e_refs 100
  ui_e2e_largeHistory 94
  ui_e2e_commitPanel 92
  ui_e2e_codeStage 66
  ui_e2e_security 62
  ui_e2e_historyPanelViews 60
  ui_e2e_conflictLens 55
  ui_browser_frame 48
  ui_e2e_rtlLayout 47
  git_core_sync_tests 47
  ui_browser_ops 46
  ui_e2e_window 44
  ui_browser_settings 43
  git_core_status_tests 39
  ui_e2e_largeRefs 38
  ui_browser_history 38
  format_check 38
  ui_e2e_historyStrip 35
  ui_browser_page 35
  ui_e2e_settings 31
  ui_browser_refs 31
  ui_unit_tests_02 29
  gateway_tests 29
  ui_lint 28
  app_shell_tests 27
  ui_e2e_toolbar 26
  ui_unit_tests_05 26
  git_core_history_tests 26
  ui_e2e_repoState 25
  git_core_rewrite_tests 24
  ui_unit_tests_04 24
  ui_browser_localisation 24
  structural_diff_diff_pipeline_tests 24)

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
