# cmake -P script of `make package`: lays the program out in BUILD_DIR/package/NAME as it is
# installed and packs that folder as ARCHIVE; the executable's debug information goes to
# DEBUG_FILE.
set(_stage ${BUILD_DIR}/package)
set(_tree ${_stage}/${NAME})
file(REMOVE_RECURSE ${_stage})
file(MAKE_DIRECTORY ${_tree}/resources/node ${_tree}/resources/mcp-gateway ${_tree}/icons)

file(COPY ${EXECUTABLE} ${UV_PROGRAMS} DESTINATION ${_tree})
# The package's executable is stripped; its debug information, for reading crash reports,
# lies beside the archive in DEBUG_FILE, which the executable names (with its checksum).
get_filename_component(_executable ${EXECUTABLE} NAME)
execute_process(
  COMMAND ${OBJCOPY} --only-keep-debug ${EXECUTABLE} ${DEBUG_FILE}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${OBJCOPY} --strip-all --add-gnu-debuglink=${DEBUG_FILE} ${_tree}/${_executable}
  COMMAND_ERROR_IS_FATAL ANY)
# The program's version, for install.sh to compare with the installed one.
file(WRITE ${_tree}/version "${VERSION}\n")
file(COPY ${BUILD_DIR}/resources/versions.json DESTINATION ${_tree}/resources)
# Only the runtime and the gateway tarball that versions.json names, not those of earlier builds.
file(COPY ${NODE_RUNTIME_DIR} DESTINATION ${_tree}/resources/node PATTERN .assembled EXCLUDE)
file(COPY ${GATEWAY_TARBALL} DESTINATION ${_tree}/resources/mcp-gateway)
file(COPY ${ICONS} DESTINATION ${_tree}/icons)
file(COPY ${PACKAGING_DIR}/ambrin.desktop ${PACKAGING_DIR}/install.sh DESTINATION ${_tree})

file(REMOVE ${ARCHIVE})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar czf ${ARCHIVE} ${NAME}
  WORKING_DIRECTORY ${_stage}
  RESULT_VARIABLE _failed)
if(_failed)
  message(FATAL_ERROR "cannot pack ${ARCHIVE}")
endif()
file(REMOVE_RECURSE ${_stage})
