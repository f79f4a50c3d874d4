# Shared precompiled headers. Nearly every translation unit here parses the protocol's generated
# headers, gRPC and (in tests) GoogleTest before a line of its own code: about three quarters of a
# test file's compile time. Two headers are built once per build, one for optimised library code and
# one for the unoptimised test programs (a header is only valid for the flags it was built with), and
# every target that links the protocol reuses the matching one. CMake compiles every user with
# -Winvalid-pch, which names any file that falls back to parsing the headers itself.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

set(OSTREL_PRECOMPILED_HEADERS
  <algorithm> <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional> <sstream>
  <string> <string_view> <thread> <unordered_map> <vector>
  <grpcpp/grpcpp.h> <nlohmann/json.hpp>)

# Called from the protocol's directory once its generated header exists as a build output.
function(ostrel_add_precompiled_header_targets generated_header)
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/precompiled_anchor.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// Gives the precompiled-header targets a file to compile.\n")
  foreach(kind lib test)
    add_library(ostrel_${kind}_pch OBJECT ${anchor})
    target_link_libraries(ostrel_${kind}_pch PRIVATE ostrel_proto nlohmann_json::nlohmann_json)
    target_compile_options(ostrel_${kind}_pch PRIVATE ${OSTREL_WARNINGS} -pthread)
    set_target_properties(ostrel_${kind}_pch PROPERTIES UNITY_BUILD OFF)
  endforeach()
  target_precompile_headers(ostrel_lib_pch PRIVATE ${OSTREL_PRECOMPILED_HEADERS} ${generated_header})
  # Test programs compile at -O0 against GoogleTest; see ostrel_add_test.
  target_compile_options(ostrel_test_pch PRIVATE -O0)
  target_link_libraries(ostrel_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(ostrel_test_pch PRIVATE ${OSTREL_PRECOMPILED_HEADERS} ${generated_header}
                            <gtest/gtest.h> <gmock/gmock.h>)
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
# reuses the header matching its flags: test programs the test one, everything else the library one.
function(ostrel_share_precompiled_headers)
  ostrel_collect_targets(${CMAKE_SOURCE_DIR} all_targets)
  foreach(t ${all_targets})
    if(t MATCHES "^ostrel_(proto|lib_pch|test_pch)$")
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
    if(is_test)
      target_precompile_headers(${t} REUSE_FROM ostrel_test_pch)
    else()
      target_precompile_headers(${t} REUSE_FROM ostrel_lib_pch)
    endif()
  endforeach()
endfunction()
