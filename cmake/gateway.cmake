# The gateway (gateway/): bundled into gateway/dist/index.js, then packed as
# <build>/resources/mcp-gateway/ambrin-gateway-<v>.tgz, <v> being the "gateway" version of
# resources/versions.json, which is copied beside it. npm only runs when its inputs change.

find_program(NODE_EXECUTABLE node REQUIRED)
find_program(NPM_EXECUTABLE npm REQUIRED)

set(GATEWAY_DIR ${CMAKE_SOURCE_DIR}/gateway)
set(GATEWAY_VERSIONS_FILE ${CMAKE_SOURCE_DIR}/resources/versions.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GATEWAY_VERSIONS_FILE})
file(READ ${GATEWAY_VERSIONS_FILE} _gateway_versions)
string(JSON GATEWAY_VERSION GET "${_gateway_versions}" gateway)

set(GATEWAY_STAMP_DIR ${CMAKE_BINARY_DIR}/gateway)
set(GATEWAY_DIST ${GATEWAY_DIR}/dist/index.js)
set(GATEWAY_TARBALL ${CMAKE_BINARY_DIR}/resources/mcp-gateway/ambrin-gateway-${GATEWAY_VERSION}.tgz)
file(GLOB_RECURSE GATEWAY_SOURCES CONFIGURE_DEPENDS ${GATEWAY_DIR}/src/*.ts)

# scripts/setup.sh usually has installed the packages already; npm ci runs only when the lock file is newer.
add_custom_command(
  OUTPUT ${GATEWAY_STAMP_DIR}/npm-ci.stamp
  COMMAND sh -c "[ node_modules/.package-lock.json -nt package-lock.json ] || ${NPM_EXECUTABLE} ci --no-audit --no-fund"
  COMMAND ${CMAKE_COMMAND} -E touch ${GATEWAY_STAMP_DIR}/npm-ci.stamp
  DEPENDS ${GATEWAY_DIR}/package-lock.json ${GATEWAY_DIR}/package.json
  WORKING_DIRECTORY ${GATEWAY_DIR}
  COMMENT "Installing the gateway's npm packages"
  VERBATIM)

# build.mjs leaves dist/index.js untouched when its content is unchanged; the stamp records the run.
add_custom_command(
  OUTPUT ${GATEWAY_STAMP_DIR}/build.stamp
  BYPRODUCTS ${GATEWAY_DIST}
  COMMAND ${NODE_EXECUTABLE} node_modules/typescript/bin/tsc --noEmit -p .
  COMMAND ${NODE_EXECUTABLE} scripts/build.mjs
  COMMAND ${CMAKE_COMMAND} -E touch ${GATEWAY_STAMP_DIR}/build.stamp
  DEPENDS ${GATEWAY_STAMP_DIR}/npm-ci.stamp ${GATEWAY_SOURCES} ${GATEWAY_DIR}/tsconfig.json
          ${GATEWAY_DIR}/scripts/build.mjs ${GATEWAY_DIR}/scripts/version.mjs ${GATEWAY_VERSIONS_FILE}
  WORKING_DIRECTORY ${GATEWAY_DIR}
  COMMENT "Building gateway/dist/index.js"
  VERBATIM)

add_custom_command(
  OUTPUT ${GATEWAY_TARBALL}
  COMMAND ${NODE_EXECUTABLE} scripts/pack.mjs ${CMAKE_BINARY_DIR}/resources/mcp-gateway
  DEPENDS ${GATEWAY_STAMP_DIR}/build.stamp ${GATEWAY_DIST} ${GATEWAY_DIR}/package.json ${GATEWAY_DIR}/scripts/pack.mjs
  WORKING_DIRECTORY ${GATEWAY_DIR}
  COMMENT "Packing ambrin-gateway-${GATEWAY_VERSION}.tgz"
  VERBATIM)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/resources/versions.json
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${GATEWAY_VERSIONS_FILE} ${CMAKE_BINARY_DIR}/resources/versions.json
  DEPENDS ${GATEWAY_VERSIONS_FILE}
  VERBATIM)

add_custom_target(gateway ALL DEPENDS ${GATEWAY_TARBALL} ${CMAKE_BINARY_DIR}/resources/versions.json)
