# tavrin_wayland_protocols(TARGET xml...)
#   Generates the client header (<name>-client-protocol.h) and the interface
#   code of each protocol description with wayland-scanner at build time and
#   adds them to TARGET; the header folder is on TARGET's include path.
#   A bare name (xdg-shell) stands for Debian's wayland-protocols copy.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-protocols not found (scripts/install-deps.sh installs it)")
endif()
set(TAVRIN_WAYLAND_SYSTEM_PROTOCOLS
  xdg-shell=stable/xdg-shell/xdg-shell.xml
  viewporter=stable/viewporter/viewporter.xml
  fractional-scale=staging/fractional-scale/fractional-scale-v1.xml
  single-pixel-buffer=staging/single-pixel-buffer/single-pixel-buffer-v1.xml)

function(tavrin_wayland_protocols target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
  file(MAKE_DIRECTORY ${out})
  foreach(xml ${ARGN})
    set(file "")
    foreach(entry ${TAVRIN_WAYLAND_SYSTEM_PROTOCOLS})
      string(REPLACE "=" ";" pair ${entry})
      list(GET pair 0 key)
      if(key STREQUAL xml)
        list(GET pair 1 rel)
        set(file ${WAYLAND_PROTOCOLS_DIR}/${rel})
        set(name ${xml})
      endif()
    endforeach()
    if(NOT file)
      get_filename_component(file ${xml} ABSOLUTE)
      get_filename_component(name ${xml} NAME_WE)
    endif()
    add_custom_command(
      OUTPUT ${out}/${name}-client-protocol.h ${out}/${name}-protocol.c
      COMMAND ${WAYLAND_SCANNER} client-header ${file} ${out}/${name}-client-protocol.h
      COMMAND ${WAYLAND_SCANNER} private-code ${file} ${out}/${name}-protocol.c
      DEPENDS ${file}
      VERBATIM)
    target_sources(${target} PRIVATE ${out}/${name}-client-protocol.h ${out}/${name}-protocol.c)
  endforeach()
  target_include_directories(${target} PRIVATE ${out})
endfunction()
