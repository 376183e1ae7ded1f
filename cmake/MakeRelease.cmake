# cmake -DBUILD=<build folder> -DDIST=<dist folder> -DNAME=<zip name>
#       -DSETUP=<installer name> -DMAKENSIS=<makensis> -DVERSION=<1.03>
#       -DROOT=<source tree> -P MakeRelease.cmake
# Installs the release into DIST/zendrik, zips it as DIST/NAME.zip (one
# top folder NAME), builds the installer DIST/SETUP.exe from it and prints
# the size of all three.
get_filename_component(DIST ${DIST} ABSOLUTE)
file(REMOVE_RECURSE ${DIST}/zendrik ${DIST}/${NAME} ${DIST}/${NAME}.zip ${DIST}/${SETUP}.exe)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${DIST}/zendrik
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(COPY ${DIST}/zendrik/ DESTINATION ${DIST}/${NAME})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${NAME}.zip --format=zip ${NAME}
                WORKING_DIRECTORY ${DIST} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${DIST}/${NAME})
execute_process(COMMAND ${CMAKE_COMMAND} -DMAKENSIS=${MAKENSIS} -DSOURCE=${DIST}/zendrik
                        -DOUT=${DIST}/${SETUP}.exe -DVERSION=${VERSION} -DROOT=${ROOT}
                        -P ${ROOT}/cmake/MakeInstaller.cmake
                COMMAND_ERROR_IS_FATAL ANY)

function(megabytes bytes out)
  math(EXPR _tenths "(${bytes} * 10 + 524288) / 1048576")
  math(EXPR _whole "${_tenths} / 10")
  math(EXPR _frac "${_tenths} % 10")
  set(${out} "${_whole}.${_frac} MB" PARENT_SCOPE)
endfunction()

set(_total 0)
set(_count 0)
file(GLOB _installed ${DIST}/zendrik/*)
foreach(_f ${_installed})
  file(SIZE ${_f} _size)
  get_filename_component(_n ${_f} NAME)
  message(STATUS "  ${_n}: ${_size} bytes")
  math(EXPR _total "${_total} + ${_size}")
  math(EXPR _count "${_count} + 1")
endforeach()
file(SIZE ${DIST}/${NAME}.zip _zip)
megabytes(${_total} _total_mb)
megabytes(${_zip} _zip_mb)
file(SIZE ${DIST}/${SETUP}.exe _setup)
megabytes(${_setup} _setup_mb)
message(STATUS "release folder ${DIST}/zendrik: ${_count} files, ${_total_mb} (${_total} bytes)")
message(STATUS "release zip ${DIST}/${NAME}.zip: ${_zip_mb} (${_zip} bytes)")
message(STATUS "release installer ${DIST}/${SETUP}.exe: ${_setup_mb} (${_setup} bytes)")
