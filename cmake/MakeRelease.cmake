# cmake -DBUILD=<build folder> -DDIST=<dist folder> -DNAME=<zip name> -P MakeRelease.cmake
# Installs the release into DIST/zendrik, zips it as DIST/NAME.zip (one
# top folder NAME) and prints the size of both.
get_filename_component(DIST ${DIST} ABSOLUTE)
file(REMOVE_RECURSE ${DIST}/zendrik ${DIST}/${NAME} ${DIST}/${NAME}.zip)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${DIST}/zendrik
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(COPY ${DIST}/zendrik/ DESTINATION ${DIST}/${NAME})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${NAME}.zip --format=zip ${NAME}
                WORKING_DIRECTORY ${DIST} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${DIST}/${NAME})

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
message(STATUS "release folder ${DIST}/zendrik: ${_count} files, ${_total_mb} (${_total} bytes)")
message(STATUS "release zip ${DIST}/${NAME}.zip: ${_zip_mb} (${_zip} bytes)")
