# Shared build settings and helpers for the four deliverables and their tests.
#
# Three kinds of build come from the same tree:
#   Windows (mingw-w64 i686): the deliverables, tests run under Wine.
#   native  (Linux, g++):     window-free code and its tests under ASan+UBSan.
#   fuzz    (Linux, clang):   libFuzzer targets only (ZENDRIK_FUZZ=ON).

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

option(ZENDRIK_FUZZ "Build only the libFuzzer targets (clang)" OFF)
option(ZENDRIK_BENCH "Build the Google Benchmark programs (native)" OFF)
option(ZENDRIK_TOOLS "Build the native helper tools of the run command" OFF)

set(ZENDRIK_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set(ZENDRIK_PYTHON /usr/bin/python3)

if(WIN32)
  set(ZENDRIK_WINDOWS ON)
else()
  set(ZENDRIK_WINDOWS OFF)
endif()

# ZendrikVersion.h: product name and version texts for the sources.
set(ZENDRIK_VERSION_DIR ${CMAKE_BINARY_DIR}/version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ZendrikVersion.h.in ${ZENDRIK_VERSION_DIR}/ZendrikVersion.h
               @ONLY)

add_compile_definitions(NOMINMAX)
if(ZENDRIK_WINDOWS)
  # Windows XP-era API level is enough; 0x0601 gives us the full NOTIFYICONDATA set.
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0600)
  # Japanese literals: UTF-8 in the sources, Shift_JIS in the binaries.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX,C>:-finput-charset=UTF-8>
                      $<$<COMPILE_LANGUAGE:CXX,C>:-fexec-charset=CP932>)
  # One shared C++ runtime for every module, so exceptions cross DLL borders.
  add_link_options(-shared-libgcc)
elseif(NOT ZENDRIK_FUZZ)
  add_compile_options(-finput-charset=UTF-8 -fexec-charset=CP932)
  if(NOT ZENDRIK_BENCH AND NOT ZENDRIK_TOOLS)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
  endif()
else()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -g)
endif()
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

enable_testing()
if(NOT ZENDRIK_FUZZ)
  if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(ZENDRIK_WINDOWS)
      target_compile_definitions(gtest PUBLIC GTEST_HAS_NOTIFICATION_=1)
      target_compile_options(gtest PUBLIC
          -include ${CMAKE_CURRENT_LIST_DIR}/gtest-win32-notification.h)
    endif()
  endif()
endif()

# Copy the mingw C++ runtime DLLs beside the binaries.
if(ZENDRIK_WINDOWS)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                  OUTPUT_VARIABLE _stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                  OUTPUT_VARIABLE _libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(_gccdir ${_libgcc} DIRECTORY)
  file(GLOB _gccdll ${_gccdir}/libgcc_s_*.dll)
  # Copied stripped: libstdc++ alone carries some 20 MB of debug information.
  # The symbols stay in bin/.debug, where gdb looks for them.
  set(_runtime)
  foreach(_dll ${_stdcxx} ${_gccdll})
    get_filename_component(_name ${_dll} NAME)
    set(_copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_name})
    if(NOT EXISTS ${_copy} OR ${_dll} IS_NEWER_THAN ${_copy})
      set(_debug ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/.debug/${_name}.debug)
      file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/.debug)
      execute_process(COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${_dll} ${_debug}
                      COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${_copy} ${_dll}
                      COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${_debug} ${_copy}
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
    list(APPEND _runtime ${_copy})
  endforeach()
  set(ZENDRIK_RUNTIME_DLLS ${_runtime} CACHE INTERNAL "")
endif()

# Strips a Windows binary after each link, so every test and the release run
# the files a user gets; the symbols go to bin/.debug with a debug link.
function(zendrik_strip target)
  if(NOT ZENDRIK_WINDOWS)
    return()
  endif()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    set(_how --strip-all)
  else()
    set(_how --strip-unneeded)
  endif()
  set(_debug $<TARGET_FILE_DIR:${target}>/.debug/$<TARGET_FILE_NAME:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/.debug
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${_debug}
    COMMAND ${CMAKE_STRIP} ${_how} $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${_debug} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# Export macro for a library: <PREFIX>_API, dllexport while building it.
function(zendrik_export_macro target prefix)
  if(ZENDRIK_WINDOWS)
    target_compile_definitions(${target} PRIVATE ${prefix}_BUILD)
  endif()
endfunction()

# One GoogleTest executable per *_test.cpp file in DIR, linked with LIBS.
# Tests run with the binary folder as working directory; under Wine through
# the cross-compiling emulator.
# DESKTOP: the tests show windows, so they take the test command's one
# "desktop" too: the foreground and focus they check are the desktop's.
#   zendrik_add_gtests(DIR <dir> LIBS <libs...> [LABELS <labels...>] [PREFIX <name>] [DESKTOP])
function(zendrik_add_gtests)
  cmake_parse_arguments(T "DESKTOP" "DIR;PREFIX" "LIBS;LABELS" ${ARGN})
  set(_resources "cpu:1")
  if(T_DESKTOP)
    set(_resources "cpu:1,desktop:1")
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${T_DIR}/*_test.cpp)
  foreach(_src ${_srcs})
    get_filename_component(_stem ${_src} NAME_WE)
    set(_name ${T_PREFIX}${_stem})
    add_executable(${_name} ${_src})
    target_link_libraries(${_name} PRIVATE ${T_LIBS} gtest gtest_main)
    target_include_directories(${_name} PRIVATE ${T_DIR})
    if(ZENDRIK_WINDOWS)
      set_target_properties(${_name} PROPERTIES WIN32_EXECUTABLE OFF)
    endif()
    add_test(NAME ${_name} COMMAND ${_name} --gtest_brief=1
             WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    # One of the machine's processors (the test command's resource pool "cpu").
    set_tests_properties(${_name} PROPERTIES TIMEOUT 300 RESOURCE_GROUPS "${_resources}"
        ENVIRONMENT "ZENDRIK_ROOT=${ZENDRIK_ROOT};ZENDRIK_BUILD=${CMAKE_BINARY_DIR}")
    if(T_LABELS)
      set_tests_properties(${_name} PROPERTIES LABELS "${T_LABELS}")
    endif()
  endforeach()
endfunction()

# Runs test NAME of zendrik_add_gtests once more, as NAME_cp1252, as on an
# English system: Wine takes the ANSI code page from the locale at each
# start, and C.UTF-8 (no locale to generate) gives 1252. Only the suites
# named *CodePage* run; ZENDRIK_SYSTEM_CODE_PAGE lets them check the run
# really got that code page.
function(zendrik_add_cp1252_run name)
  if(NOT ZENDRIK_WINDOWS)
    return()
  endif()
  add_test(NAME ${name}_cp1252 COMMAND ${name} --gtest_brief=1 --gtest_filter=*CodePage*
           WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set_tests_properties(${name}_cp1252 PROPERTIES TIMEOUT 300 RESOURCE_GROUPS "cpu:1,desktop:1"
      ENVIRONMENT "ZENDRIK_ROOT=${ZENDRIK_ROOT};ZENDRIK_BUILD=${CMAKE_BINARY_DIR};ZENDRIK_WINE_LANG=C.UTF-8;ZENDRIK_SYSTEM_CODE_PAGE=1252")
endfunction()

# libFuzzer targets: one per *_fuzz.cpp in DIR (fuzz build only), with a
# short bounded run registered as a test of the fuzz build. An X_seeds.cpp
# beside X_fuzz.cpp is a program that writes real inputs into the folder it
# is given: the run of X_fuzz starts from them (inputs sealed with a hash are
# out of reach of random bytes).
set(ZENDRIK_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz test of the test command runs")
function(zendrik_add_fuzzers)
  cmake_parse_arguments(F "" "DIR" "LIBS" ${ARGN})
  if(NOT ZENDRIK_FUZZ)
    return()
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${F_DIR}/*_fuzz.cpp)
  foreach(_src ${_srcs})
    get_filename_component(_stem ${_src} NAME_WE)
    add_executable(${_stem} ${_src})
    target_link_libraries(${_stem} PRIVATE ${F_LIBS})
    target_link_options(${_stem} PRIVATE -fsanitize=fuzzer,address,undefined)
    string(REGEX REPLACE "_fuzz$" "_seeds" _seeds ${_stem})
    set(_corpus)
    if(EXISTS ${F_DIR}/${_seeds}.cpp)
      set(_corpus ${CMAKE_BINARY_DIR}/corpus/${_stem})
      file(MAKE_DIRECTORY ${_corpus})
      add_executable(${_seeds} ${F_DIR}/${_seeds}.cpp)
      target_link_libraries(${_seeds} PRIVATE ${F_LIBS})
      target_link_options(${_seeds} PRIVATE -fsanitize=address,undefined)
      add_test(NAME ${_seeds} COMMAND ${_seeds} ${_corpus})
      set_tests_properties(${_seeds} PROPERTIES FIXTURES_SETUP ${_stem}_corpus)
    endif()
    add_test(NAME ${_stem}
             COMMAND ${_stem} -max_total_time=${ZENDRIK_FUZZ_SECONDS} -rss_limit_mb=1024 ${_corpus}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${_stem} PROPERTIES TIMEOUT 120)
    if(_corpus)
      set_tests_properties(${_stem} PROPERTIES FIXTURES_REQUIRED ${_stem}_corpus)
    endif()
  endforeach()
endfunction()

# A real SMTP server on 127.0.0.1 (scripts/smtpd.py, aiosmtpd) around TESTS,
# as the ctest fixture NAME: NAME_start and NAME_stop; mails land in the
# build folder's DIR. The tests find the server through ZENDRIK_SMTPD_PORT
# and ZENDRIK_SMTPD_DIR. ARGS go to the server as they are.
#   zendrik_smtpd_fixture(<name> PORT <port> DIR <dir> TESTS <tests...> [ARGS <options...>])
function(zendrik_smtpd_fixture name)
  cmake_parse_arguments(S "" "PORT;DIR" "TESTS;ARGS" ${ARGN})
  set(_dir ${CMAKE_BINARY_DIR}/${S_DIR})
  set(_server ${ZENDRIK_PYTHON} ${ZENDRIK_ROOT}/scripts/smtpd.py --dir ${_dir})
  add_test(NAME ${name}_start COMMAND ${_server} --port ${S_PORT} --daemon ${S_ARGS})
  add_test(NAME ${name}_stop COMMAND ${_server} --stop)
  set_tests_properties(${name}_start PROPERTIES FIXTURES_SETUP ${name})
  set_tests_properties(${name}_stop PROPERTIES FIXTURES_CLEANUP ${name})
  set_tests_properties(${S_TESTS} PROPERTIES FIXTURES_REQUIRED ${name})
  set_property(TEST ${S_TESTS} APPEND PROPERTY ENVIRONMENT
               "ZENDRIK_SMTPD_PORT=${S_PORT}" "ZENDRIK_SMTPD_DIR=${_dir}")
endfunction()
