# uv and uvx, for a packager who has them (no registry this project builds from offers
# them): copied beside the executable, where the program looks for them, and into the
# package. Left empty, the build delivers no uv.
set(AMBRIN_UV_DIR "" CACHE PATH "Folder holding the programs uv and uvx")

set(AMBRIN_UV_PROGRAMS)
if(AMBRIN_UV_DIR)
  foreach(_program uv uvx)
    if(NOT EXISTS ${AMBRIN_UV_DIR}/${_program})
      message(FATAL_ERROR "AMBRIN_UV_DIR (${AMBRIN_UV_DIR}) holds no ${_program}")
    endif()
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/${_program}
      COMMAND ${CMAKE_COMMAND} -E copy ${AMBRIN_UV_DIR}/${_program} ${CMAKE_BINARY_DIR}/${_program}
      DEPENDS ${AMBRIN_UV_DIR}/${_program}
      VERBATIM)
    list(APPEND AMBRIN_UV_PROGRAMS ${CMAKE_BINARY_DIR}/${_program})
  endforeach()
endif()
add_custom_target(uv_programs ALL DEPENDS ${AMBRIN_UV_PROGRAMS})
