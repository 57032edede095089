# The installed tree follows the FHS: the two programs in bin/, the installation data they
# run with in share/varnelo/, the desktop's files where the desktop looks for them. The data
# comes from the build's program folder, so an installed tree holds what the build ran with
# (including generated skins). A distributor's oem.const.dat there is never installed.
install(TARGETS varnelo varnelo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${VARNELO_PROGRAM_DIR}/const.dat DESTINATION ${VARNELO_INSTALL_DATADIR})
install(DIRECTORY ${VARNELO_PROGRAM_DIR}/res DESTINATION ${VARNELO_INSTALL_DATADIR})
# The built-in English pack is compiled in.
install(DIRECTORY ${VARNELO_PROGRAM_DIR}/lang DESTINATION ${VARNELO_INSTALL_DATADIR} PATTERN builtin EXCLUDE)
install(DIRECTORY ${VARNELO_PROGRAM_DIR}/skins DESTINATION ${VARNELO_INSTALL_DATADIR} OPTIONAL)

set(_desktop_dir ${CMAKE_BINARY_DIR}/desktop)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${VARNELO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${VARNELO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/res/icons/varnelo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${VARNELO_ICON_SIZES})
  install(FILES ${_desktop_dir}/icons/${size}x${size}/apps/varnelo.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${_desktop_dir}/man/varnelo.1.gz ${_desktop_dir}/man/varnelo-cli.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varnelo)
