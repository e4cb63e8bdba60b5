# The resources of the Windows programs, each an object library that its program links: the icon
# (made from the scalable one at the sizes Windows shows, 16 to 256 pixels), a manifest of its own
# and the version resource, all with the project's one version.

# 1.0 as 1,0,0,0 for the version resource and 1.0.0.0 for the manifests.
set(_numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
list(LENGTH _numbers _count)
while(_count LESS 4)
  list(APPEND _numbers 0)
  math(EXPR _count "${_count} + 1")
endwhile()
list(JOIN _numbers "," EPROM_VERSION_NUMBERS)
list(JOIN _numbers "." EPROM_VERSION_DOTTED)

set(_generated ${CMAKE_CURRENT_BINARY_DIR}/win32)
configure_file(win32/ProgramVersion.h.in ${_generated}/ProgramVersion.h @ONLY)
configure_file(win32/eprom-burner.manifest.in ${_generated}/eprom-burner.manifest @ONLY)
configure_file(win32/eprom-burner-cli.manifest.in ${_generated}/eprom-burner-cli.manifest @ONLY)

find_program(EPROM_RSVG_CONVERT rsvg-convert)
find_program(EPROM_IMAGEMAGICK_CONVERT convert)
if(NOT EPROM_RSVG_CONVERT OR NOT EPROM_IMAGEMAGICK_CONVERT)
  message(FATAL_ERROR "The Windows icon is made with rsvg-convert and ImageMagick's convert: "
    "scripts/install-deps --windows installs them")
endif()
set(_svg ${PROJECT_SOURCE_DIR}/data/eprom-burner.svg)
set(_icon ${_generated}/eprom-burner.ico)
set(_sizes 16 32 48 256)
set(_render)
set(_images)
foreach(size IN LISTS _sizes)
  list(APPEND _render COMMAND ${EPROM_RSVG_CONVERT} -w ${size} -h ${size} -o ${_generated}/icon-${size}.png ${_svg})
  list(APPEND _images ${_generated}/icon-${size}.png)
endforeach()
add_custom_command(OUTPUT ${_icon}
  ${_render}
  COMMAND ${EPROM_IMAGEMAGICK_CONVERT} ${_images} ${_icon}
  DEPENDS ${_svg}
  COMMENT "Making the Windows icon at ${_sizes} pixels"
  VERBATIM)

foreach(program eprom-burner eprom-burner-cli)
  set(_target ${program}-resources)
  add_library(${_target} OBJECT win32/${program}.rc)
  target_include_directories(${_target} PRIVATE ${_generated} ${CMAKE_CURRENT_SOURCE_DIR}/win32)
  set_source_files_properties(win32/${program}.rc PROPERTIES OBJECT_DEPENDS
    "${_icon};${_generated}/${program}.manifest;${_generated}/ProgramVersion.h;${CMAKE_CURRENT_SOURCE_DIR}/win32/VersionInfo.rc")
endforeach()
