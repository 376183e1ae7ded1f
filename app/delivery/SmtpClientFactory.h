#pragma once

#include <memory>

class QorSecureSmtpSocket;
class QorSmtpSocket;

// Where the dispatcher gets its SMTP client: one per mail. Construction may
// throw what QorSmtpSocket's constructor throws; tests make it fail.
class SmtpClientFactory {
 public:
  virtual ~SmtpClientFactory() = default;
  virtual std::unique_ptr<QorSmtpSocket> create(const char* host, int port) = 0;
  // A client that can speak TLS and authenticate, for a server that needs it.
  virtual std::unique_ptr<QorSecureSmtpSocket> createSecure(const char* host, int port) = 0;
};
