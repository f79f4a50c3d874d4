# Syntax tree model, structural diff algorithms and hunk building of structural_diff.
# Included from structural_diff's CMakeLists.txt after the `structural_diff` target exists.
set(STRUCTURAL_DIFF_DIFF_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

find_package(ICU REQUIRED COMPONENTS uc)
find_package(spdlog REQUIRED)
find_package(Threads REQUIRED)

target_sources(structural_diff PRIVATE
  ${STRUCTURAL_DIFF_DIFF_ROOT}/syntax/text.cpp
  ${STRUCTURAL_DIFF_DIFF_ROOT}/syntax/tree.cpp
  ${STRUCTURAL_DIFF_DIFF_ROOT}/diff/changes.cpp
  ${STRUCTURAL_DIFF_DIFF_ROOT}/diff/graph.cpp
  ${STRUCTURAL_DIFF_DIFF_ROOT}/diff/limits.cpp
  ${STRUCTURAL_DIFF_DIFF_ROOT}/diff/matched_pos.cpp
  ${STRUCTURAL_DIFF_DIFF_ROOT}/diff/seq_diff.cpp
  ${STRUCTURAL_DIFF_DIFF_ROOT}/diff/similarity.cpp
  ${STRUCTURAL_DIFF_DIFF_ROOT}/diff/sliders.cpp
  ${STRUCTURAL_DIFF_DIFF_ROOT}/diff/unchanged.cpp
  ${STRUCTURAL_DIFF_DIFF_ROOT}/diff/structural.cpp
  ${STRUCTURAL_DIFF_DIFF_ROOT}/diff/hunks.cpp
)
# The whole-file pipeline needs the parsers; a build without them gets the algorithms only.
if(EXISTS ${STRUCTURAL_DIFF_DIFF_ROOT}/parse/parse.cpp AND TARGET structural_diff_tree_sitter)
  target_sources(structural_diff PRIVATE ${STRUCTURAL_DIFF_DIFF_ROOT}/diff/semantic_engine.cpp)
  set(STRUCTURAL_DIFF_DIFF_WITH_PARSE ON)
  add_executable(structural_diff_diff_bench ${STRUCTURAL_DIFF_DIFF_ROOT}/bench/diff_bench.cpp)
  target_compile_options(structural_diff_diff_bench PRIVATE ${OSTREL_WARNINGS})
  target_link_libraries(structural_diff_diff_bench PRIVATE structural_diff)
endif()
target_include_directories(structural_diff PUBLIC ${STRUCTURAL_DIFF_DIFF_ROOT})
target_link_libraries(structural_diff PUBLIC ICU::uc spdlog::spdlog Threads::Threads)

if(COMMAND ostrel_add_test)
  ostrel_add_test(structural_diff_diff_tests
    SOURCES
      ${STRUCTURAL_DIFF_DIFF_ROOT}/tests/diff_test_util.cpp
      ${STRUCTURAL_DIFF_DIFF_ROOT}/tests/diff_syntax_test.cpp
      ${STRUCTURAL_DIFF_DIFF_ROOT}/tests/diff_primitives_test.cpp
      ${STRUCTURAL_DIFF_DIFF_ROOT}/tests/diff_changes_test.cpp
      ${STRUCTURAL_DIFF_DIFF_ROOT}/tests/diff_unchanged_test.cpp
      ${STRUCTURAL_DIFF_DIFF_ROOT}/tests/diff_graph_test.cpp
      ${STRUCTURAL_DIFF_DIFF_ROOT}/tests/diff_sliders_test.cpp
      ${STRUCTURAL_DIFF_DIFF_ROOT}/tests/diff_hunks_test.cpp
      ${STRUCTURAL_DIFF_DIFF_ROOT}/tests/diff_structural_test.cpp
    LIBS structural_diff)
  if(STRUCTURAL_DIFF_DIFF_WITH_PARSE)
    ostrel_add_test(structural_diff_diff_pipeline_tests
      SOURCES ${STRUCTURAL_DIFF_DIFF_ROOT}/tests/diff_pipeline_test.cpp
      LIBS structural_diff ostrel_common)
    # It never names the protocol's generated code (cmake/precompiled.cmake).
    set_target_properties(structural_diff_diff_pipeline_tests PROPERTIES OSTREL_PLAIN_PCH TRUE)
  endif()
endif()
