# Helpers that act on every target of the build once all components are added.
include_guard(GLOBAL)

# All build-system targets below a directory.
function(ostrel_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    ostrel_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Benchmarks are built on request only (`cmake --build build --target benchmarks`), never by the
# default build that CI and the tests use.
function(ostrel_gather_benchmarks)
  ostrel_collect_targets(${CMAKE_SOURCE_DIR} all_targets)
  add_custom_target(benchmarks)
  foreach(t ${all_targets})
    if(t MATCHES "_bench$")
      set_target_properties(${t} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      add_dependencies(benchmarks ${t})
    endif()
  endforeach()
endfunction()
