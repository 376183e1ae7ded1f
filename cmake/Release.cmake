# Version resources: product Zendrik and the project version on the program
# and each DLL ("1.03" gives 1,3,0,0).
math(EXPR _zv_minor "${PROJECT_VERSION_MINOR}")
set(ZV_COMMAS "${PROJECT_VERSION_MAJOR},${_zv_minor},0,0")
function(zendrik_version_resource target file type desc)
  set(ZV_FILE ${file})
  set(ZV_NAME ${target})
  set(ZV_TYPE ${type})
  set(ZV_DESC "${desc}")
  set(_rc ${CMAKE_BINARY_DIR}/version/${target}_version.rc)
  configure_file(${ZENDRIK_ROOT}/cmake/version.rc.in ${_rc} @ONLY)
  target_sources(${target} PRIVATE ${_rc})
endfunction()
zendrik_version_resource(zendrik zendrik.exe VFT_APP "Zendrik scheduled mail sender")
zendrik_version_resource(tarvia tarvia.dll VFT_DLL "Zendrik window toolkit")
zendrik_version_resource(brannet brannet.dll VFT_DLL "Zendrik socket and mail library")
zendrik_version_resource(pimbrel pimbrel.dll VFT_DLL "Zendrik utility library")

# Release folder dist/zendrik/ and its zip: the program, the three DLLs and
# the C++ runtime DLLs, all stripped, so a Windows user unpacks and runs.
set(_release_targets zendrik tarvia brannet pimbrel)
install(TARGETS ${_release_targets}
        RUNTIME DESTINATION . LIBRARY DESTINATION . ARCHIVE EXCLUDE_FROM_ALL)
install(FILES ${ZENDRIK_RUNTIME_DLLS} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zendrik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zendrik-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${ZENDRIK_ROOT}/dist)
include(CPack)

# Not through cpack: it builds the whole tree (every test) before packing.
add_custom_target(dist
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DDIST=${ZENDRIK_ROOT}/dist
          -DNAME=zendrik-${PROJECT_VERSION}-win32 -P ${ZENDRIK_ROOT}/cmake/MakeRelease.cmake
  COMMENT "Release folder dist/zendrik and its zip"
  VERBATIM)
add_dependencies(dist ${_release_targets})
