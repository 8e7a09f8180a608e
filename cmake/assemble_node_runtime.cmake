# cmake -P script: checks the two downloaded packages against their digests
# and lays them out as Node's Linux archive in RUNTIME_DIR.

foreach(_which NODE NPM)
  file(SHA512 ${${_which}_TGZ} _digest)
  if(NOT _digest STREQUAL ${_which}_SHA512)
    message(FATAL_ERROR "${${_which}_TGZ} does not have the expected SHA-512 digest; "
                        "delete it to download it again")
  endif()
endforeach()

set(_unpack ${RUNTIME_DIR}.unpack)
file(REMOVE_RECURSE ${RUNTIME_DIR} ${_unpack})
file(ARCHIVE_EXTRACT INPUT ${NODE_TGZ} DESTINATION ${_unpack}/node)
file(ARCHIVE_EXTRACT INPUT ${NPM_TGZ} DESTINATION ${_unpack}/npm)

file(MAKE_DIRECTORY ${RUNTIME_DIR}/bin ${RUNTIME_DIR}/lib/node_modules)
file(RENAME ${_unpack}/node/package/bin/node ${RUNTIME_DIR}/bin/node)
file(RENAME ${_unpack}/node/package/LICENSE ${RUNTIME_DIR}/LICENSE)
file(RENAME ${_unpack}/npm/package ${RUNTIME_DIR}/lib/node_modules/npm)
file(CREATE_LINK ../lib/node_modules/npm/bin/npm-cli.js ${RUNTIME_DIR}/bin/npm SYMBOLIC)
file(CREATE_LINK ../lib/node_modules/npm/bin/npx-cli.js ${RUNTIME_DIR}/bin/npx SYMBOLIC)
file(REMOVE_RECURSE ${_unpack})
file(TOUCH ${RUNTIME_DIR}/.assembled)
