# Build tools of the shell: the files built into the executable (the front
# end's asset table, Brotli-compressed, the bridge's page script, the window
# icon) and the
# bare web view of `make bench`. Included after ambrin_lib is defined.
add_executable(embed_files ${CMAKE_SOURCE_DIR}/tools/embed_files.cpp)
target_link_libraries(embed_files PRIVATE PkgConfig::BROTLI)

set(AMBRIN_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${AMBRIN_GENERATED_DIR})

# The front end's build output when the web build is part of this tree, else our own page.
if(DEFINED AMBRIN_WEB_DIST_DIR)
  set(AMBRIN_ASSET_DIR ${AMBRIN_WEB_DIST_DIR})
else()
  set(AMBRIN_ASSET_DIR ${CMAKE_SOURCE_DIR}/src/context/placeholder)
endif()

# Runs on every build; the tool itself skips the work when the files did not change.
add_custom_target(embedded_assets
  COMMAND embed_files assets ${AMBRIN_GENERATED_DIR}/embedded_assets.cpp ${AMBRIN_ASSET_DIR}
  BYPRODUCTS ${AMBRIN_GENERATED_DIR}/embedded_assets.cpp
  COMMENT "Embedding ${AMBRIN_ASSET_DIR}"
  VERBATIM)
if(TARGET web_dist)
  add_dependencies(embedded_assets web_dist)
endif()

set(AMBRIN_IPC_SCRIPT ${CMAKE_SOURCE_DIR}/src/shell/ipc.js)
add_custom_command(
  OUTPUT ${AMBRIN_GENERATED_DIR}/ipc_script.cpp
  COMMAND embed_files file ${AMBRIN_GENERATED_DIR}/ipc_script.cpp ipc_script ${AMBRIN_IPC_SCRIPT}
  DEPENDS embed_files ${AMBRIN_IPC_SCRIPT}
  VERBATIM)

# The window icon: 32 x 32 pixels, 8-bit RGBA, rows top to bottom.
set(AMBRIN_WINDOW_ICON ${CMAKE_SOURCE_DIR}/src/context/icon/window_icon.rgba)
add_custom_command(
  OUTPUT ${AMBRIN_GENERATED_DIR}/window_icon.cpp
  COMMAND embed_files file ${AMBRIN_GENERATED_DIR}/window_icon.cpp window_icon ${AMBRIN_WINDOW_ICON}
  DEPENDS embed_files ${AMBRIN_WINDOW_ICON}
  VERBATIM)

target_sources(ambrin_lib PRIVATE
  ${AMBRIN_GENERATED_DIR}/embedded_assets.cpp
  ${AMBRIN_GENERATED_DIR}/ipc_script.cpp
  ${AMBRIN_GENERATED_DIR}/window_icon.cpp)
add_dependencies(ambrin_lib embedded_assets)

# The bare web view `make bench` compares the program with.
add_executable(bare_webview ${CMAKE_SOURCE_DIR}/tools/bare_webview.cpp)
target_link_libraries(bare_webview PRIVATE PkgConfig::GTK)
