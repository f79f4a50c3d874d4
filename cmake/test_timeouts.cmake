# Time limits and start order of the test entries, from each entry's own duration in the test
# command's run on two cores (a fresh clone, `ctest -j4`, the other cores busy with four more such
# runs): five times that duration and never under three minutes. A hung entry then ends within
# minutes of its usual end, while a healthy one on a loaded machine stays far from its limit. The
# same figure is the entry's cost, so a fresh tree (which has no timings yet) starts the longest
# entries first and no long one is left to run alone at the end. Entries that take under 23 s
# there are not listed: they get the three minutes and start last. When an entry's duration
# changes much, update its figure here from such a run's output.
include_guard(GLOBAL)

set(OSTREL_TEST_FLOOR_SECONDS 180)
# A sanitizer build runs every entry several times slower; its script scales every limit by this.
set(OSTREL_TEST_TIME_SCALE 1 CACHE STRING "Factor on every test entry's time limit")
# The same factor for the tests' own limits (ostrel/common/testing/time_scale.h), linked into
# every test program.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test_time_scale.cpp
     CONTENT "extern const int ostrel_test_time_scale = ${OSTREL_TEST_TIME_SCALE};\n")
add_library(ostrel_test_time_scale STATIC ${CMAKE_BINARY_DIR}/test_time_scale.cpp)
set(OSTREL_TEST_MARGIN 5)
set(OSTREL_TEST_TWO_CORE_SECONDS
  app_status_tests 342
  git_core_status_tests 283
  ui_e2e_largeHistory 205
  ui_e2e_refs 192
  ui_e2e_operations 171
  ui_unit_tests_03 147
  ui_e2e_frame 143
  ui_e2e_largeProject 133
  ui_e2e_security 126
  ui_e2e_historyPanelViews 122
  ui_lint 115
  ui_e2e_commitPanel 109
  ui_unit_tests_01 109
  ui_e2e_rtlLayout 104
  ui_browser_frame 101
  format_check 98
  git_core_sync_tests 90
  ui_browser_history 89
  ui_browser_ops 87
  ui_e2e_window 84
  ui_browser_page 78
  ui_browser_refs 75
  ui_e2e_conflictLens 73
  ui_e2e_settings 72
  ui_e2e_toolbar 72
  ui_e2e_codeStage 71
  ui_e2e_history 70
  git_core_rewrite_tests 67
  ui_browser_settings 64
  ui_unit_tests_02 60
  ui_unit_tests_04 60
  ui_unit_tests_05 57
  ui_e2e_historyStrip 56
  ui_e2e_repoState 56
  ui_e2e_largeRefs 54
  git_core_history_tests 53
  ui_e2e_refsRemotes 51
  app_shell_tests 47
  ui_browser_localisation 47
  ui_browser_workspace 46
  ui_browser_security 44
  gateway_tests 42
  ui_browser_historyColumns 39
  ui_e2e_pseudoLocale 39
  git_core_repo_tests 36
  structural_diff_diff_pipeline_tests 35
  ui_e2e_securityStores 33
  ui_e2e_historyWorkspace 32
  ui_e2e_review 32
  ui_browser_plurals 31
  ui_e2e_keyboard 31
  ui_e2e_repoShape 31
  git_core_refs_tests 29
  ui_browser_rtlRestorePoint 29
  ui_e2e_featureStores 29
  common_tests 26
  ui_browser_commit 25)

# Sets the time limit and the cost of each named test entry; call it in the directory that added the entries.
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
      set_tests_properties(${test} PROPERTIES COST ${seconds})
    endif()
    math(EXPR limit "${limit} * ${OSTREL_TEST_TIME_SCALE}")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${limit})
  endforeach()
endfunction()
