# Release folder dist/zendrik/ and its zip: the program, the three DLLs and
# the C++ runtime DLLs, so a Windows user unpacks and runs.
foreach(_t zendrik tarvia brannet pimbrel)
  if(TARGET ${_t})
    install(TARGETS ${_t} RUNTIME DESTINATION . LIBRARY DESTINATION . ARCHIVE EXCLUDE_FROM_ALL)
  endif()
endforeach()
install(FILES ${ZENDRIK_RUNTIME_DLLS} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zendrik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zendrik-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${ZENDRIK_ROOT}/dist)
include(CPack)

add_custom_target(dist
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZENDRIK_ROOT}/dist/zendrik
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${ZENDRIK_ROOT}/dist/zendrik
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Release folder dist/zendrik and its zip")
