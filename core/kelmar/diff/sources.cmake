# Syntax tree model, structural diff algorithms and hunk building of kelmar.
# Included from kelmar's CMakeLists.txt after the `kelmar` target exists.
set(KELMAR_DIFF_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

find_package(ICU REQUIRED COMPONENTS uc)
find_package(spdlog REQUIRED)
find_package(Threads REQUIRED)

target_sources(kelmar PRIVATE
  ${KELMAR_DIFF_ROOT}/syntax/text.cpp
  ${KELMAR_DIFF_ROOT}/syntax/tree.cpp
  ${KELMAR_DIFF_ROOT}/diff/changes.cpp
  ${KELMAR_DIFF_ROOT}/diff/graph.cpp
  ${KELMAR_DIFF_ROOT}/diff/limits.cpp
  ${KELMAR_DIFF_ROOT}/diff/matched_pos.cpp
  ${KELMAR_DIFF_ROOT}/diff/seq_diff.cpp
  ${KELMAR_DIFF_ROOT}/diff/similarity.cpp
  ${KELMAR_DIFF_ROOT}/diff/sliders.cpp
  ${KELMAR_DIFF_ROOT}/diff/unchanged.cpp
  ${KELMAR_DIFF_ROOT}/diff/structural.cpp
  ${KELMAR_DIFF_ROOT}/display/hunks.cpp
)
# The whole-file pipeline needs the parsers; a build without them gets the algorithms only.
if(EXISTS ${KELMAR_DIFF_ROOT}/parse/parse.cpp AND TARGET kelmar_tree_sitter)
  target_sources(kelmar PRIVATE ${KELMAR_DIFF_ROOT}/diff/semantic_engine.cpp)
  set(KELMAR_DIFF_WITH_PARSE ON)
  add_executable(kelmar_diff_bench ${KELMAR_DIFF_ROOT}/bench/diff_bench.cpp)
  target_compile_options(kelmar_diff_bench PRIVATE ${OSTREL_WARNINGS})
  target_link_libraries(kelmar_diff_bench PRIVATE kelmar)
endif()
target_include_directories(kelmar PUBLIC ${KELMAR_DIFF_ROOT})
target_link_libraries(kelmar PUBLIC ICU::uc spdlog::spdlog Threads::Threads)

if(COMMAND ostrel_add_test)
  ostrel_add_test(kelmar_diff_tests
    SOURCES
      ${KELMAR_DIFF_ROOT}/tests/diff_test_util.cpp
      ${KELMAR_DIFF_ROOT}/tests/diff_syntax_test.cpp
      ${KELMAR_DIFF_ROOT}/tests/diff_primitives_test.cpp
      ${KELMAR_DIFF_ROOT}/tests/diff_changes_test.cpp
      ${KELMAR_DIFF_ROOT}/tests/diff_unchanged_test.cpp
      ${KELMAR_DIFF_ROOT}/tests/diff_graph_test.cpp
      ${KELMAR_DIFF_ROOT}/tests/diff_sliders_test.cpp
      ${KELMAR_DIFF_ROOT}/tests/display_hunks_test.cpp
      ${KELMAR_DIFF_ROOT}/tests/diff_structural_test.cpp
    LIBS kelmar)
  if(KELMAR_DIFF_WITH_PARSE)
    ostrel_add_test(kelmar_diff_pipeline_tests
      SOURCES ${KELMAR_DIFF_ROOT}/tests/diff_pipeline_test.cpp
      LIBS kelmar)
  endif()
endif()
