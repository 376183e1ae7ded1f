# The save file against an independent reader and writer in Python; the
# helper loads and saves with the program's code (under Wine in the Windows
# build, through the cross-compiling emulator).
add_executable(savefile_tool ${CMAKE_CURRENT_LIST_DIR}/savefile_tool.cpp)
target_link_libraries(savefile_tool PRIVATE zendrik_fakes)
add_test(NAME savefile_layout
         COMMAND ${ZENDRIK_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/savefile_layout.py
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:savefile_tool>
         WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(savefile_layout PROPERTIES TIMEOUT 300)
