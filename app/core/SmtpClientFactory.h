#pragma once

#include <memory>

class QorSmtpSocket;

// Where the dispatcher gets its SMTP client: one per mail. Construction may
// throw what QorSmtpSocket's constructor throws; tests make it fail.
class SmtpClientFactory {
 public:
  virtual ~SmtpClientFactory() = default;
  virtual std::unique_ptr<QorSmtpSocket> create(const char* host, int port) = 0;
};
