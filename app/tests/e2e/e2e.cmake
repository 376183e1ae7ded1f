# End-to-end tests: the real zendrik.exe under Wine, driven by a Python
# script with poke.exe beside it; each suite has a display, a Wine prefix and
# ports of its own. Those that mostly wait for whole minutes take no
# processor of the "cpu" pool and start first, beside the others; the
# responsiveness probes run alone.
add_executable(poke ${CMAKE_CURRENT_LIST_DIR}/poke.cpp)
target_link_libraries(poke PRIVATE user32 shell32 crypt32 advapi32)
# Copied as shell32.dll beside the program by the tests that read back its
# shell calls (it passes them on to Wine's); under its own name here, so
# nothing else ever loads it.
add_library(shellspy SHARED ${CMAKE_CURRENT_LIST_DIR}/shellspy.cpp
            ${CMAKE_CURRENT_LIST_DIR}/shellspy.def)
set_target_properties(shellspy PROPERTIES PREFIX "")
add_test(NAME e2e
         COMMAND bash -c "source \"$0\" && exec \"$1\" \"$2\" \"$3\""
                 ${ZENDRIK_ROOT}/scripts/wine-env.sh ${ZENDRIK_PYTHON}
                 ${CMAKE_CURRENT_LIST_DIR}/e2e_test.py ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(e2e PROPERTIES TIMEOUT 600 COST 10000)

# The run command's demo from a scratch copy of the tree with a new prefix:
# builds, makes the prefix and waits for the demo mail (about 3 to 4 minutes).
add_test(NAME run_demo
         COMMAND ${ZENDRIK_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/run_demo_test.py
                 ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(run_demo PROPERTIES TIMEOUT 900 RESOURCE_GROUPS "cpu:1")

# The window during sends: misbehaving servers, exit, sleep and resume, a
# save file held by another program (about 5 minutes).
add_test(NAME e2e_worker
         COMMAND bash -c "source \"$0\" && exec \"$1\" \"$2\" \"$3\""
                 ${ZENDRIK_ROOT}/scripts/wine-env.sh ${ZENDRIK_PYTHON}
                 ${CMAKE_CURRENT_LIST_DIR}/worker_test.py ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(e2e_worker PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)

# Every due mail exactly once: killed during a send, a drop after the final
# dot, a save file held at start, retries across a restart (about 5 minutes);
# and a failed send told (about 2). Two suites, each on whole minutes of its
# own, so a slow machine waits for the longer only.
add_test(NAME e2e_exactly_once
         COMMAND bash -c "source \"$0\" && exec \"$1\" \"$2\" \"$3\" ExactlyOnce"
                 ${ZENDRIK_ROOT}/scripts/wine-env.sh ${ZENDRIK_PYTHON}
                 ${CMAKE_CURRENT_LIST_DIR}/exactly_once_test.py ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(e2e_exactly_once PROPERTIES TIMEOUT 600 COST 10000)
add_test(NAME e2e_failure_told
         COMMAND bash -c "source \"$0\" && exec \"$1\" \"$2\" \"$3\" FailureTold"
                 ${ZENDRIK_ROOT}/scripts/wine-env.sh ${ZENDRIK_PYTHON}
                 ${CMAKE_CURRENT_LIST_DIR}/exactly_once_test.py ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(e2e_failure_told PROPERTIES TIMEOUT 600 COST 10000)

# The mail as it goes: files read at each due time (one held open for
# writing), a missing one told and sent at its retry, SIZE told before MAIL
# FROM, dates in the subject and a file's name (about 3 minutes).
add_test(NAME e2e_attachments
         COMMAND bash -c "source \"$0\" && exec \"$1\" \"$2\" \"$3\""
                 ${ZENDRIK_ROOT}/scripts/wine-env.sh ${ZENDRIK_PYTHON}
                 ${CMAKE_CURRENT_LIST_DIR}/attachments_test.py ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(e2e_attachments PROPERTIES TIMEOUT 600 COST 10000)

# Japanese on an English Windows (code page 1252): boxes, the dialog, the
# main window, the tray; typed characters 932 lacks; a folder named with 𠮷
# and the mail from it under 932 and 1252 (about 3 minutes).
add_test(NAME e2e_code_pages
         COMMAND bash -c "source \"$0\" && exec \"$1\" \"$2\" \"$3\""
                 ${ZENDRIK_ROOT}/scripts/wine-env.sh ${ZENDRIK_PYTHON}
                 ${CMAKE_CURRENT_LIST_DIR}/code_page_test.py ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(e2e_code_pages PROPERTIES TIMEOUT 600 COST 10000)
