/*
 * An SmtpClientFactory whose two calls each construct a new socket directly, with nothing reused
 * between calls.
 */
#pragma once

#include "delivery/SmtpClientFactory.h"

// Real SMTP clients of brannet.
class NetworkSmtpClientFactory : public SmtpClientFactory {
 public:
  std::unique_ptr<QorSmtpSocket> create(const char* host, int port) override;
  std::unique_ptr<QorSecureSmtpSocket> createSecure(const char* host, int port) override;
};
