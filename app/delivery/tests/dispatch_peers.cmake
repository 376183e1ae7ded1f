# SMTP peers on 127.0.0.1 for the mail dispatch tests, started around them as
# a ctest fixture (so Wine runs get them too). The test knows the ports.
set(_peers ${CMAKE_CURRENT_LIST_DIR}/dispatch_peers.sh)
set(_mail ${CMAKE_BINARY_DIR}/dispatch-mail)
add_test(NAME dispatch_peers_start COMMAND bash ${_peers} start 25200 ${_mail})
add_test(NAME dispatch_peers_stop COMMAND bash ${_peers} stop 25200 ${_mail})
set_tests_properties(dispatch_peers_start PROPERTIES FIXTURES_SETUP dispatch_peers)
set_tests_properties(dispatch_peers_stop PROPERTIES FIXTURES_CLEANUP dispatch_peers)
set_tests_properties(MailDispatcher_test PROPERTIES FIXTURES_REQUIRED dispatch_peers)
if(ZENDRIK_WINDOWS AND ZENDRIK_NET_TLS_ENV)
  # Under Wine also the TLS servers of the secure delivery test.
  set_tests_properties(MailDispatcher_test PROPERTIES
                       FIXTURES_REQUIRED "dispatch_peers;net_tls;net_tls_certs")
  set_property(TEST MailDispatcher_test APPEND PROPERTY ENVIRONMENT ${ZENDRIK_NET_TLS_ENV})
  # brannet's secure delivery test counts the mails on these servers.
  set_property(TEST MailDispatcher_test APPEND PROPERTY RESOURCE_LOCK net_tls_mailboxes)
  target_link_libraries(MailDispatcher_test PRIVATE crypt32)
endif()
