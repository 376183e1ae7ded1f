#pragma once

class MailSetting;

// The scheduler's way out: one delivery attempt for one due occurrence.
// The real one is MailDispatcher; tests record the calls.
class MailSender {
 public:
  virtual ~MailSender() = default;

  // Logs the reason line, then tries to deliver the setting's mail.
  // Returns 0 on success, 1 on failure.
  virtual int sendSetting(const MailSetting& setting, int configuredLevel, const char* reason) = 0;
};
