/*
 * Creates a new QorSmtpSocket for each host and port requested.
 */
#include "NetworkSmtpClientFactory.h"

#include "QorSmtpSocket.h"

std::unique_ptr<QorSmtpSocket> NetworkSmtpClientFactory::create(const char* host, int port) {
  return std::make_unique<QorSmtpSocket>(host, port);
}
