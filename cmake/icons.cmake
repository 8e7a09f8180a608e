# The program's icons, all made from one picture (the logo of the front end): the PNG
# icons of the package and the 32 x 32 RGBA window icon built into the executable.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)

set(AMBRIN_ICON_SOURCE ${CMAKE_SOURCE_DIR}/web/public/logo.svg)
set(AMBRIN_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
# file name and size in pixels
set(AMBRIN_ICON_SIZES "32x32.png:32" "128x128.png:128" "128x128@2x.png:256")

set(AMBRIN_PACKAGE_ICONS)
foreach(_entry ${AMBRIN_ICON_SIZES})
  string(REPLACE ":" ";" _entry ${_entry})
  list(GET _entry 0 _name)
  list(GET _entry 1 _size)
  add_custom_command(
    OUTPUT ${AMBRIN_ICON_DIR}/${_name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${AMBRIN_ICON_DIR}
    COMMAND ${RSVG_CONVERT} -w ${_size} -h ${_size} -o ${AMBRIN_ICON_DIR}/${_name} ${AMBRIN_ICON_SOURCE}
    DEPENDS ${AMBRIN_ICON_SOURCE}
    VERBATIM)
  list(APPEND AMBRIN_PACKAGE_ICONS ${AMBRIN_ICON_DIR}/${_name})
endforeach()
add_custom_target(package_icons ALL DEPENDS ${AMBRIN_PACKAGE_ICONS})

add_executable(png_rgba ${CMAKE_SOURCE_DIR}/tools/png_rgba.cpp)
target_link_libraries(png_rgba PRIVATE PkgConfig::GDK_PIXBUF)
set(AMBRIN_WINDOW_ICON ${AMBRIN_GENERATED_DIR}/window_icon.rgba)
add_custom_command(
  OUTPUT ${AMBRIN_WINDOW_ICON}
  COMMAND png_rgba ${AMBRIN_ICON_DIR}/32x32.png ${AMBRIN_WINDOW_ICON}
  DEPENDS png_rgba ${AMBRIN_ICON_DIR}/32x32.png
  VERBATIM)
