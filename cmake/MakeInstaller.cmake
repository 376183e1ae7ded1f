# cmake -DMAKENSIS=<makensis> -DSOURCE=<release folder> -DOUT=<setup.exe>
#       -DVERSION=<1.03> -DROOT=<source tree> -P MakeInstaller.cmake
# Builds the installer of the release folder with NSIS (installer/zendrik.nsi).
if(NOT MAKENSIS)
  message(FATAL_ERROR "makensis not found: run bash scripts/setup.sh (Debian package nsis)")
endif()
get_filename_component(SOURCE ${SOURCE} ABSOLUTE)
get_filename_component(OUT ${OUT} ABSOLUTE)
get_filename_component(_out_dir ${OUT} DIRECTORY)

# The installer moves each program file into place by name; the list comes
# from the release folder, so a file added to the release is installed too.
file(GLOB _files RELATIVE ${SOURCE} ${SOURCE}/*)
list(SORT _files)
set(_nsh "!macro ZENDRIK_FILES _macro\n")
foreach(_f ${_files})
  string(APPEND _nsh "  !insertmacro \${_macro} \"${_f}\"\n")
endforeach()
string(APPEND _nsh "!macroend\n")
set(_files_nsh ${_out_dir}/zendrik-files.nsh)
file(WRITE ${_files_nsh} "${_nsh}")

# "1.03" is 1.3.0.0 in the version resource, as for the program.
string(REPLACE "." ";" _parts ${VERSION})
list(GET _parts 0 _major)
list(GET _parts 1 _minor)
math(EXPR _minor "${_minor}")

file(REMOVE ${OUT})
execute_process(
  COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${VERSION}
          -DVI_VERSION=${_major}.${_minor}.0.0 -DSOURCE=${SOURCE} -DFILES=${_files_nsh}
          -DICON=${ROOT}/app/res/zendrik.ico -DOUTFILE=${OUT} ${ROOT}/installer/zendrik.nsi
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${_files_nsh})
