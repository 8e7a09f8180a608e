# `make package`: the delivered program as one archive, ambrin-<version>-linux-<arch>.tar.gz,
# whose folder ambrin-<version> holds the stripped executable, the resource folder as the
# program reads it, uv and uvx when the build has them, the icons, the desktop entry,
# install.sh and the file `version`; the executable's debug information goes beside the
# archive as ambrin-<version>-linux-<arch>.debug.
set(AMBRIN_PACKAGE_NAME ambrin-${PROJECT_VERSION})
set(AMBRIN_PACKAGE_ARCHIVE
    ${CMAKE_BINARY_DIR}/${AMBRIN_PACKAGE_NAME}-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz)
# The executable's debug information, which the package leaves out.
set(AMBRIN_PACKAGE_DEBUG_FILE
    ${CMAKE_BINARY_DIR}/${AMBRIN_PACKAGE_NAME}-linux-${CMAKE_SYSTEM_PROCESSOR}.debug)

add_custom_command(
  OUTPUT ${AMBRIN_PACKAGE_ARCHIVE} ${AMBRIN_PACKAGE_DEBUG_FILE}
  COMMAND ${CMAKE_COMMAND}
          -DEXECUTABLE=$<TARGET_FILE:ambrin>
          -DOBJCOPY=${CMAKE_OBJCOPY}
          -DVERSION=${PROJECT_VERSION}
          -DDEBUG_FILE=${AMBRIN_PACKAGE_DEBUG_FILE}
          -DBUILD_DIR=${CMAKE_BINARY_DIR}
          -DNODE_RUNTIME_DIR=${AMBRIN_NODE_RUNTIME_DIR}
          -DGATEWAY_TARBALL=${GATEWAY_TARBALL}
          "-DUV_PROGRAMS=${AMBRIN_UV_PROGRAMS}"
          "-DICONS=${AMBRIN_PACKAGE_ICONS}"
          -DPACKAGING_DIR=${CMAKE_SOURCE_DIR}/packaging
          -DNAME=${AMBRIN_PACKAGE_NAME}
          -DARCHIVE=${AMBRIN_PACKAGE_ARCHIVE}
          -P ${CMAKE_CURRENT_LIST_DIR}/make_package.cmake
  DEPENDS ambrin node_runtime gateway uv_programs package_icons
          ${AMBRIN_NODE_RUNTIME_DIR}/.assembled ${GATEWAY_TARBALL} ${AMBRIN_PACKAGE_ICONS}
          ${CMAKE_SOURCE_DIR}/packaging/ambrin.desktop ${CMAKE_SOURCE_DIR}/packaging/install.sh
          ${CMAKE_CURRENT_LIST_DIR}/make_package.cmake $<TARGET_FILE:ambrin>
  COMMENT "Packing ${AMBRIN_PACKAGE_ARCHIVE}"
  VERBATIM)
add_custom_target(ambrin_package DEPENDS ${AMBRIN_PACKAGE_ARCHIVE})
