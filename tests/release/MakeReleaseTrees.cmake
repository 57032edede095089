# Makes the trees the release test runs, from a finished build:
#   OUT_DIR/prefix        what "cmake --install BUILD_DIR --prefix ..." puts there
#   OUT_DIR/package-root  the Debian package CPack makes, unpacked with dpkg-deb -x
# Usage: cmake -DBUILD_DIR=... -DOUT_DIR=... -DCPACK=... -P MakeReleaseTrees.cmake
file(REMOVE_RECURSE ${OUT_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${OUT_DIR}/prefix
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# gzip rather than xz: this package is only unpacked again, and gzip is quick.
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT_DIR}/package
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${OUT_DIR}/package/_CPack_Packages)
file(GLOB _packages ${OUT_DIR}/package/*.deb)
list(LENGTH _packages _count)
if(NOT _count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${OUT_DIR}/package, found: ${_packages}")
endif()
execute_process(COMMAND dpkg-deb -x ${_packages} ${OUT_DIR}/package-root COMMAND_ERROR_IS_FATAL ANY)
