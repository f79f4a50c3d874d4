# Builds ui/dist when it is missing. scripts/build.sh builds the page before every build; a fresh
# build tree has no record of this step yet, and running it unconditionally would build the page a
# second time.
if(NOT EXISTS "${UI_DIR}/dist/index.html")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "VITE_OSTREL_FEEDBACK_URL=${FEEDBACK_URL}" ${NPM} run --silent build
                  WORKING_DIRECTORY ${UI_DIR} COMMAND_ERROR_IS_FATAL ANY)
endif()
