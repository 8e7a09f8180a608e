# Build tools of the shell: the files built into the executable (the front
# end's asset table, Brotli-compressed, the bridge's page script, the window
# icon) and the bare web view of `make bench`. Included after ambrin_lib is
# defined; `ambrin_embed_file` builds in further page scripts.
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

# Builds one file into the library as `std::string_view ambrin::embedded::<name>()`.
function(ambrin_embed_file name path)
  set(out ${AMBRIN_GENERATED_DIR}/embedded_${name}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND embed_files file ${out} ${name} ${path}
    DEPENDS embed_files ${path}
    VERBATIM)
  target_sources(ambrin_lib PRIVATE ${out})
endfunction()

target_sources(ambrin_lib PRIVATE ${AMBRIN_GENERATED_DIR}/embedded_assets.cpp)
ambrin_embed_file(ipc_script ${CMAKE_SOURCE_DIR}/src/shell/ipc.js)
ambrin_embed_file(shell_links_script ${CMAKE_SOURCE_DIR}/src/shell/scripts/shell_links.js)
ambrin_embed_file(opener_links_script ${CMAKE_SOURCE_DIR}/src/shell/scripts/opener_links.js)
# 32 x 32 pixels, 8-bit RGBA, rows top to bottom.
include(${CMAKE_CURRENT_LIST_DIR}/icons.cmake)
ambrin_embed_file(window_icon ${AMBRIN_WINDOW_ICON})
add_dependencies(ambrin_lib embedded_assets)

# The bare web view `make bench` compares the program with. It serves the program's pages the
# program's way; of the program's libraries it loads only those that this takes.
add_executable(bare_webview EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/bare_webview.cpp)
target_link_libraries(bare_webview PRIVATE ambrin_lib)
target_link_options(bare_webview PRIVATE LINKER:--as-needed)
