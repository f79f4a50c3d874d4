# Shared precompiled headers. Nearly every translation unit here parses the protocol's generated
# headers, gRPC and (in tests) GoogleTest before a line of its own code: about three quarters of a
# test file's compile time. The headers are built once per build, for optimised library code and
# for the unoptimised test programs (a header is only valid for the flags it was built with), and
# every target that links the protocol reuses the matching one. CMake compiles every user with
# -Winvalid-pch, which names any file that falls back to parsing the headers itself.
#
# A header costs each translation unit that loads it the instantiation of the templates it uses,
# whether the unit needs them or not: about 6 s for the full set, of which the service code alone
# is 3 s, against 1.5 s for the standard library and JSON. Targets whose code never names the
# protocol's generated code (OSTREL_PLAIN_PCH set) load the plain header, without gRPC and the
# protocol.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

set(OSTREL_PLAIN_PRECOMPILED_HEADERS
  <algorithm> <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional> <sstream>
  <string> <string_view> <thread> <unordered_map> <vector> <nlohmann/json.hpp>)
set(OSTREL_PRECOMPILED_HEADERS ${OSTREL_PLAIN_PRECOMPILED_HEADERS} <grpcpp/grpcpp.h>)

# Called from the protocol's directory once its generated header exists as a build output.
function(ostrel_add_precompiled_header_targets generated_header)
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/precompiled_anchor.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// Gives the precompiled-header targets a file to compile.\n")
  foreach(kind lib test lib_plain test_plain)
    add_library(ostrel_${kind}_pch OBJECT ${anchor})
    target_link_libraries(ostrel_${kind}_pch PRIVATE ostrel_proto nlohmann_json::nlohmann_json)
    target_compile_options(ostrel_${kind}_pch PRIVATE ${OSTREL_WARNINGS} -pthread)
    set_target_properties(ostrel_${kind}_pch PROPERTIES UNITY_BUILD OFF)
  endforeach()
  target_precompile_headers(ostrel_lib_pch PRIVATE ${OSTREL_PRECOMPILED_HEADERS} ${generated_header})
  target_precompile_headers(ostrel_lib_plain_pch PRIVATE ${OSTREL_PLAIN_PRECOMPILED_HEADERS})
  # Test programs compile at -O0 against GoogleTest; see ostrel_add_test.
  foreach(kind test test_plain)
    target_compile_options(ostrel_${kind}_pch PRIVATE -O0)
    target_link_libraries(ostrel_${kind}_pch PRIVATE GTest::gtest GTest::gmock)
  endforeach()
  target_precompile_headers(ostrel_test_pch PRIVATE ${OSTREL_PRECOMPILED_HEADERS} ${generated_header}
                            <gtest/gtest.h> <gmock/gmock.h>)
  target_precompile_headers(ostrel_test_plain_pch PRIVATE ${OSTREL_PLAIN_PRECOMPILED_HEADERS} <gtest/gtest.h>
                            <gmock/gmock.h>)
endfunction()

# True when target links the protocol library, directly or through other targets of this build.
function(ostrel_links_protocol target out)
  set(seen "")
  set(queue ${target})
  set(found FALSE)
  while(queue AND NOT found)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    if(t STREQUAL "ostrel_proto")
      set(found TRUE)
      break()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    get_target_property(ilibs ${t} INTERFACE_LINK_LIBRARIES)
    foreach(l ${libs} ${ilibs})
      if(l AND NOT l MATCHES "NOTFOUND$" AND NOT l MATCHES "^\\$<")
        list(APPEND queue ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every C++ target that links the protocol (the protocol's own code and the header targets aside)
# reuses the header matching its flags and needs: test programs a test one, everything else a
# library one; the plain one where the target has OSTREL_PLAIN_PCH set.
function(ostrel_share_precompiled_headers)
  ostrel_collect_targets(${CMAKE_SOURCE_DIR} all_targets)
  foreach(t ${all_targets})
    if(t MATCHES "^ostrel_(proto|lib_pch|test_pch|lib_plain_pch|test_plain_pch)$")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    ostrel_links_protocol(${t} uses_protocol)
    if(NOT uses_protocol)
      continue()
    endif()
    # A header is valid only under the macros it was built with; the secret-store and window
    # libraries' flags bring -pthread (which defines _REENTRANT), so every user compiles with it.
    target_compile_options(${t} PRIVATE -pthread)
    get_target_property(is_test ${t} OSTREL_TEST_PROGRAM)
    get_target_property(is_plain ${t} OSTREL_PLAIN_PCH)
    set(kind lib)
    if(is_test)
      set(kind test)
    endif()
    if(is_plain)
      string(APPEND kind _plain)
    endif()
    target_precompile_headers(${t} REUSE_FROM ostrel_${kind}_pch)
  endforeach()
endfunction()
