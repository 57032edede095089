# What a Linux desktop needs to offer the program: its menu entry, its icons in the hicolor
# theme, its AppStream description and the manual pages of both programs. The pictures and
# the manual pages are made at build time, from res/icons/varnelo.svg and the programs'
# own --help.
set(_desktop_dir ${CMAKE_BINARY_DIR}/desktop)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)

set(_icon_svg ${CMAKE_SOURCE_DIR}/res/icons/varnelo.svg)
set(VARNELO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_icons)
foreach(size ${VARNELO_ICON_SIZES})
  set(_png ${_desktop_dir}/icons/${size}x${size}/apps/varnelo.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_desktop_dir}/icons/${size}x${size}/apps
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --keep-aspect-ratio --output ${_png} ${_icon_svg}
    DEPENDS ${_icon_svg}
    COMMENT "Rendering the ${size}x${size} program icon")
  list(APPEND _icons ${_png})
endforeach()

# help2man reads "--help" and "--version"; neither opens the settings, so no data folder is
# made on the build machine. The pages are compressed as Debian wants them.
set(_man_pages)
foreach(program varnelo varnelo-cli)
  set(_man ${_desktop_dir}/man/${program}.1)
  if(program STREQUAL "varnelo")
    set(_what "find songs on a video site and keep them as tagged MP3 files")
  else()
    set(_what "Varnelo from a terminal: search, download, convert to MP3 and tag")
  endif()
  set(_sections ${CMAKE_SOURCE_DIR}/dist/${program}.h2m)
  add_custom_command(OUTPUT ${_man}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_desktop_dir}/man
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${HELP2MAN} --no-info --section=1 --name=${_what} --include=${_sections} --output=${_man}
            $<TARGET_FILE:${program}>
    COMMAND ${GZIP} -9nf ${_man}
    DEPENDS ${program} ${_sections}
    COMMENT "Writing the manual page of ${program}")
  list(APPEND _man_pages ${_man}.gz)
endforeach()

add_custom_target(varnelo_desktop_files ALL DEPENDS ${_icons} ${_man_pages})
