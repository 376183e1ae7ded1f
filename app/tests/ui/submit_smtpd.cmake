# The loopback SMTP server that the test send of the main window talks to.
set(_ui_smtpd_port 25300)
set(_ui_smtpd_dir ${CMAKE_BINARY_DIR}/mainwindow-smtpd)
add_test(NAME ui_smtpd_start
         COMMAND ${ZENDRIK_PYTHON} ${ZENDRIK_ROOT}/scripts/smtpd.py --port ${_ui_smtpd_port}
                 --dir ${_ui_smtpd_dir} --daemon)
add_test(NAME ui_smtpd_stop
         COMMAND ${ZENDRIK_PYTHON} ${ZENDRIK_ROOT}/scripts/smtpd.py --dir ${_ui_smtpd_dir} --stop)
set_tests_properties(ui_smtpd_start PROPERTIES FIXTURES_SETUP ui_smtpd)
set_tests_properties(ui_smtpd_stop PROPERTIES FIXTURES_CLEANUP ui_smtpd)
set_tests_properties(MainWindowSubmit_test PROPERTIES FIXTURES_REQUIRED ui_smtpd)
set_property(TEST MainWindowSubmit_test APPEND PROPERTY ENVIRONMENT
             "ZENDRIK_SMTPD_PORT=${_ui_smtpd_port}" "ZENDRIK_SMTPD_DIR=${_ui_smtpd_dir}")
