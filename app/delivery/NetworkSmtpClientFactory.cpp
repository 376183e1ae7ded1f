/*
 * Builds a new SMTP client object for each call from the given host and port, secure or plain as
 * the caller asks; anything a constructor throws reaches the caller.
 */
#include "delivery/NetworkSmtpClientFactory.h"

#include "QorSecureSmtpSocket.h"
#include "QorSmtpSocket.h"

std::unique_ptr<QorSmtpSocket> NetworkSmtpClientFactory::create(const char* host, int port) {
  return std::make_unique<QorSmtpSocket>(host, port);
}

std::unique_ptr<QorSecureSmtpSocket> NetworkSmtpClientFactory::createSecure(const char* host,
                                                                            int port) {
  return std::make_unique<QorSecureSmtpSocket>(host, port);
}
