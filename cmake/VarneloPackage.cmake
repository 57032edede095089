# The Debian package, made by CPack from the installed tree: "cpack -G DEB" in a build
# folder. Its run-time dependencies are read off the programs by dpkg-shlibdeps (Debian's
# symbols of the browser engine bring its helper process); the SVG plug-ins Qt loads for the
# icons are named here. No maintainer scripts: dpkg's triggers refresh the menu, icon and
# manual caches.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Varnelo developers")
set(CPACK_PACKAGE_CONTACT "The Varnelo developers <maintainers@varnelo.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find songs on a video site and keep them as tagged MP3 files")
set(CPACK_PACKAGE_DESCRIPTION [[
Varnelo searches a video-sharing site for songs (by keyword, the hot-songs chart or
categories), downloads a song's media stream and converts it to MP3 at 64 to 320
kbit/s with ID3v1 and ID3v2.3 tags for title, artist and album.

The package holds the desktop program varnelo and its terminal companion
varnelo-cli, which share their settings and data folder.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://varnelo.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, qt6-wayland")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_THREADS 0)

include(CPack)
