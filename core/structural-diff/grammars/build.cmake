# Builds the tree-sitter runtime and the grammar library from the sources that
# `npm ci --ignore-scripts` puts into core/structural-diff/node_modules, checks each grammar's ABI
# against the runtime, and generates the grammar registry (entry points and highlight
# queries) that parse/grammar_registry.h describes.

set(STRUCTURAL_DIFF_NODE_MODULES ${CMAKE_CURRENT_SOURCE_DIR}/node_modules)
set(STRUCTURAL_DIFF_TS_LIB ${STRUCTURAL_DIFF_NODE_MODULES}/tree-sitter/vendor/tree-sitter/lib)

if(NOT EXISTS ${STRUCTURAL_DIFF_TS_LIB}/src/lib.c)
  message(FATAL_ERROR
    "structural_diff: the tree-sitter runtime sources are missing (${STRUCTURAL_DIFF_TS_LIB}).\n"
    "core/structural-diff/node_modules is not installed: run scripts/setup.sh "
    "(it runs 'npm ci --ignore-scripts' in core/structural-diff).")
endif()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/package-lock.json
  ${CMAKE_CURRENT_SOURCE_DIR}/grammars/grammars.cmake
  ${CMAKE_CURRENT_SOURCE_DIR}/grammars/build.cmake)

# The ABI range this runtime accepts.
file(STRINGS ${STRUCTURAL_DIFF_TS_LIB}/include/tree_sitter/api.h _ts_max
  REGEX "^#define TREE_SITTER_LANGUAGE_VERSION [0-9]+")
file(STRINGS ${STRUCTURAL_DIFF_TS_LIB}/include/tree_sitter/api.h _ts_min
  REGEX "^#define TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION [0-9]+")
string(REGEX MATCH "[0-9]+$" STRUCTURAL_DIFF_ABI_MAX "${_ts_max}")
string(REGEX MATCH "[0-9]+$" STRUCTURAL_DIFF_ABI_MIN "${_ts_min}")
if(NOT STRUCTURAL_DIFF_ABI_MIN EQUAL 13 OR NOT STRUCTURAL_DIFF_ABI_MAX EQUAL 15)
  message(FATAL_ERROR "structural_diff: the pinned tree-sitter runtime accepts ABI "
    "${STRUCTURAL_DIFF_ABI_MIN}-${STRUCTURAL_DIFF_ABI_MAX}; the grammar set needs 13-15.")
endif()

add_library(structural_diff_tree_sitter STATIC ${STRUCTURAL_DIFF_TS_LIB}/src/lib.c)
target_include_directories(structural_diff_tree_sitter SYSTEM PUBLIC ${STRUCTURAL_DIFF_TS_LIB}/include)
target_include_directories(structural_diff_tree_sitter PRIVATE ${STRUCTURAL_DIFF_TS_LIB}/src)
target_compile_definitions(structural_diff_tree_sitter PRIVATE _POSIX_C_SOURCE=200112L _DEFAULT_SOURCE)
set_target_properties(structural_diff_tree_sitter PROPERTIES C_STANDARD 11)
target_compile_options(structural_diff_tree_sitter PRIVATE -w)

include(${CMAKE_CURRENT_SOURCE_DIR}/grammars/grammars.cmake)

set(_grammar_sources)
set(_decls "")
set(_queries "")
set(_entries "")
set(_index 0)
foreach(_g IN LISTS STRUCTURAL_DIFF_GRAMMARS)
  string(REPLACE "|" ";" _parts "${_g}")
  list(GET _parts 0 _entry)
  list(GET _parts 1 _dir)
  list(GET _parts 2 _query)
  set(_src ${STRUCTURAL_DIFF_NODE_MODULES}/${_dir})
  if(NOT EXISTS ${_src}/parser.c)
    message(FATAL_ERROR "structural_diff: grammar ${_entry}: ${_src}/parser.c is missing; "
      "run scripts/setup.sh to install core/structural-diff/node_modules.")
  endif()
  # The ABI is the LANGUAGE_VERSION the generator wrote at the top of parser.c.
  file(STRINGS ${_src}/parser.c _ver REGEX "^#define LANGUAGE_VERSION [0-9]+" LIMIT_INPUT 16384)
  string(REGEX MATCH "[0-9]+$" _abi "${_ver}")
  if("${_abi}" STREQUAL "")
    message(FATAL_ERROR "structural_diff: grammar ${_entry}: no LANGUAGE_VERSION in ${_src}/parser.c")
  endif()
  if(_abi LESS STRUCTURAL_DIFF_ABI_MIN OR _abi GREATER STRUCTURAL_DIFF_ABI_MAX)
    message(FATAL_ERROR "structural_diff: grammar ${_entry} has ABI ${_abi}; the runtime accepts "
      "${STRUCTURAL_DIFF_ABI_MIN}-${STRUCTURAL_DIFF_ABI_MAX}. Pin another version in core/structural-diff/package.json "
      "or drop it from grammars/grammars.cmake.")
  endif()
  set(_files ${_src}/parser.c)
  if(EXISTS ${_src}/scanner.c)
    list(APPEND _files ${_src}/scanner.c)
  elseif(EXISTS ${_src}/scanner.cc)
    message(FATAL_ERROR "structural_diff: grammar ${_entry} has a C++ scanner; only C scanners are built.")
  endif()
  # Each grammar brings its own tree_sitter/parser.h of its generator version.
  set_source_files_properties(${_files} PROPERTIES INCLUDE_DIRECTORIES ${_src})
  list(APPEND _grammar_sources ${_files})

  if(_query STREQUAL "-")
    set(_qfile "")
  elseif(_query MATCHES "^local:(.*)$")
    set(_qfile ${CMAKE_CURRENT_SOURCE_DIR}/grammars/queries/${CMAKE_MATCH_1})
  else()
    set(_qfile ${STRUCTURAL_DIFF_NODE_MODULES}/${_query})
  endif()
  if(_qfile STREQUAL "")
    set(_hex "")
  else()
    if(NOT EXISTS ${_qfile})
      message(FATAL_ERROR "structural_diff: grammar ${_entry}: highlight query ${_qfile} is missing")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_qfile})
    file(READ ${_qfile} _hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _hex "${_hex}")
  endif()
  string(APPEND _decls "extern \"C\" const TSLanguage* ${_entry}(void);\n")
  string(APPEND _queries "const unsigned char kQuery${_index}[] = {${_hex}0x00};\n")
  string(APPEND _entries "    {\"${_entry}\", &${_entry}, ${_abi}, std::string_view(reinterpret_cast<const char*>(kQuery${_index}), sizeof(kQuery${_index}) - 1)},\n")
  math(EXPR _index "${_index} + 1")
endforeach()
# Fixes of grammar sources that cannot wait for a new upstream release.
set(_swift_scanner ${STRUCTURAL_DIFF_NODE_MODULES}/tree-sitter-swift/src/scanner.c)
if(_swift_scanner IN_LIST _grammar_sources)
  set_property(SOURCE ${_swift_scanner} APPEND PROPERTY COMPILE_OPTIONS
    -include ${CMAKE_CURRENT_SOURCE_DIR}/grammars/fixes/zero_size_calloc.h)
endif()

list(LENGTH STRUCTURAL_DIFF_GRAMMARS STRUCTURAL_DIFF_GRAMMAR_COUNT)
message(STATUS "structural_diff: ${STRUCTURAL_DIFF_GRAMMAR_COUNT} grammars, ABI checked against ${STRUCTURAL_DIFF_ABI_MIN}-${STRUCTURAL_DIFF_ABI_MAX}")

add_library(structural_diff_grammars STATIC ${_grammar_sources})
# The parsers are tens of MB of tables: -O1 without debug info keeps the build short.
target_compile_options(structural_diff_grammars PRIVATE -O1 -g0 -w)
# Generated parsers share their static names: never batched.
set_target_properties(structural_diff_grammars PROPERTIES C_STANDARD 11 UNITY_BUILD OFF)
target_link_libraries(structural_diff_grammars PUBLIC structural_diff_tree_sitter)

set(_registry_text "// Generated by core/structural-diff/grammars/build.cmake; do not edit.
#include \"parse/grammar_registry.h\"

${_decls}
namespace structural_diff {
namespace {
${_queries}
const GrammarEntry kEntries[] = {
${_entries}};
}  // namespace

std::span<const GrammarEntry> grammar_entries() { return kEntries; }

}  // namespace structural_diff
")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/grammar_registry.cpp.new "${_registry_text}")
configure_file(${CMAKE_CURRENT_BINARY_DIR}/grammar_registry.cpp.new
  ${CMAKE_CURRENT_BINARY_DIR}/grammar_registry.cpp COPYONLY)
set(STRUCTURAL_DIFF_GRAMMAR_REGISTRY ${CMAKE_CURRENT_BINARY_DIR}/grammar_registry.cpp)
