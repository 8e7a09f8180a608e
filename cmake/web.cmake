# The web front end: `npm run build` in web/ writes web/dist, which the asset table embeds.
# Consumers depend on the target `web_dist` and read the folder from AMBRIN_WEB_DIST_DIR.
find_program(NPM_EXECUTABLE npm REQUIRED)

set(AMBRIN_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
set(AMBRIN_WEB_DIST_DIR ${AMBRIN_WEB_DIR}/dist)

file(GLOB_RECURSE AMBRIN_WEB_SOURCES CONFIGURE_DEPENDS ${AMBRIN_WEB_DIR}/src/* ${AMBRIN_WEB_DIR}/public/*)
# Tests do not reach the build output.
list(FILTER AMBRIN_WEB_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$|/src/test/")
list(APPEND AMBRIN_WEB_SOURCES
  ${AMBRIN_WEB_DIR}/index.html ${AMBRIN_WEB_DIR}/package.json
  ${AMBRIN_WEB_DIR}/vite.config.ts ${AMBRIN_WEB_DIR}/tsconfig.json)

# Installs the locked packages when the lock file is newer than the install (as scripts/setup.sh does).
set(AMBRIN_WEB_INSTALLED ${AMBRIN_WEB_DIR}/node_modules/.package-lock.json)
add_custom_command(
  OUTPUT ${AMBRIN_WEB_INSTALLED}
  COMMAND ${NPM_EXECUTABLE} ci --no-audit --no-fund
  WORKING_DIRECTORY ${AMBRIN_WEB_DIR}
  DEPENDS ${AMBRIN_WEB_DIR}/package-lock.json
  COMMENT "Installing the web front end's packages"
  VERBATIM)

# Build settings shown on the About page; empty keeps the page's own default.
set(AMBRIN_SUPPORT_EMAIL "" CACHE STRING "Support e-mail address shown on the About page")
set(AMBRIN_COPYRIGHT "" CACHE STRING "Copyright line shown on the About page")
# Rewritten only when a setting changes, so that a change rebuilds the pages.
set(AMBRIN_WEB_SETTINGS ${CMAKE_BINARY_DIR}/web_build_settings.txt)
file(CONFIGURE OUTPUT ${AMBRIN_WEB_SETTINGS} CONTENT "${AMBRIN_SUPPORT_EMAIL}\n${AMBRIN_COPYRIGHT}\n")

set(AMBRIN_WEB_STAMP ${CMAKE_BINARY_DIR}/web_dist.stamp)
add_custom_command(
  OUTPUT ${AMBRIN_WEB_STAMP} ${AMBRIN_WEB_DIST_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E env "VITE_SUPPORT_EMAIL=${AMBRIN_SUPPORT_EMAIL}"
          "VITE_COPYRIGHT=${AMBRIN_COPYRIGHT}" ${NPM_EXECUTABLE} run build
  COMMAND ${CMAKE_COMMAND} -E touch ${AMBRIN_WEB_STAMP}
  WORKING_DIRECTORY ${AMBRIN_WEB_DIR}
  DEPENDS ${AMBRIN_WEB_SOURCES} ${AMBRIN_WEB_INSTALLED} ${AMBRIN_WEB_SETTINGS}
  COMMENT "Building the web front end"
  VERBATIM)
add_custom_target(web_dist ALL DEPENDS ${AMBRIN_WEB_STAMP})
