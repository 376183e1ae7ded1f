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

# Release folder dist/zendrik/, its zip and its installer: the program, the
# three DLLs and the C++ runtime DLLs, all stripped, and the user's guide, so
# a Windows user installs, or unpacks and runs.
set(_release_targets zendrik tarvia brannet pimbrel)
install(TARGETS ${_release_targets}
        RUNTIME DESTINATION . LIBRARY DESTINATION . ARCHIVE EXCLUDE_FROM_ALL)
install(FILES ${ZENDRIK_RUNTIME_DLLS} DESTINATION .)
# The user's guide and its pictures sit beside the program, where its help
# menu looks for them; the folder is flat, as the guide's links expect.
set(ZENDRIK_GUIDE ${ZENDRIK_ROOT}/docs/manual/zendrik-manual.html)
file(GLOB ZENDRIK_GUIDE_PICTURES CONFIGURE_DEPENDS ${ZENDRIK_ROOT}/docs/manual/*.png)
install(FILES ${ZENDRIK_GUIDE} ${ZENDRIK_GUIDE_PICTURES} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zendrik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zendrik-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${ZENDRIK_ROOT}/dist)
include(CPack)

find_program(ZENDRIK_MAKENSIS makensis)
set(_setup_name zendrik-${PROJECT_VERSION}-setup)
set(_installer_inputs ${ZENDRIK_ROOT}/installer/zendrik.nsi
    ${ZENDRIK_ROOT}/cmake/MakeInstaller.cmake ${ZENDRIK_ROOT}/app/res/zendrik.ico
    ${ZENDRIK_GUIDE} ${ZENDRIK_GUIDE_PICTURES})

# Not through cpack: it builds the whole tree (every test) before packing.
add_custom_target(dist
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DDIST=${ZENDRIK_ROOT}/dist
          -DNAME=zendrik-${PROJECT_VERSION}-win32 -DSETUP=${_setup_name}
          -DMAKENSIS=${ZENDRIK_MAKENSIS} -DVERSION=${PROJECT_VERSION} -DROOT=${ZENDRIK_ROOT}
          -P ${ZENDRIK_ROOT}/cmake/MakeRelease.cmake
  COMMENT "Release folder dist/zendrik, its zip and its installer"
  VERBATIM)
add_dependencies(dist ${_release_targets})

# The installer of this build, for its test: installer/zendrik is the
# release folder it packs.
set(_installer_dir ${CMAKE_BINARY_DIR}/installer)
add_custom_command(
  OUTPUT ${_installer_dir}/${_setup_name}.exe
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_installer_dir}/zendrik
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${_installer_dir}/zendrik
  COMMAND ${CMAKE_COMMAND} -DMAKENSIS=${ZENDRIK_MAKENSIS} -DSOURCE=${_installer_dir}/zendrik
          -DOUT=${_installer_dir}/${_setup_name}.exe -DVERSION=${PROJECT_VERSION}
          -DROOT=${ZENDRIK_ROOT} -P ${ZENDRIK_ROOT}/cmake/MakeInstaller.cmake
  DEPENDS ${_release_targets} ${ZENDRIK_RUNTIME_DLLS} ${_installer_inputs}
  COMMENT "Installer ${_setup_name}.exe"
  VERBATIM)
add_custom_target(installer ALL DEPENDS ${_installer_dir}/${_setup_name}.exe)

# In a Wine prefix made anew for each run (the whole test takes about half a
# minute, the prefix some 10 to 20 s of it).
add_test(NAME installer
         COMMAND bash -c "source \"$0\" && exec \"$1\" \"$2\" \"$3\" \"$4\" \"$5\" \"$6\""
                 ${ZENDRIK_ROOT}/scripts/wine-env.sh ${ZENDRIK_PYTHON}
                 ${ZENDRIK_ROOT}/app/tests/e2e/installer_test.py
                 ${_installer_dir}/${_setup_name}.exe ${_installer_dir}/zendrik
                 ${PROJECT_VERSION} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(installer PROPERTIES TIMEOUT 600)
