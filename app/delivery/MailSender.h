#pragma once

#include <string>

#include "delivery/FailureClass.h"

class ActivityLog;
class CancelFlag;
class MailSetting;
struct MailContent;
struct Profile;

// The scheduler's way out: one delivery attempt for one due occurrence.
// The real one is MailDispatcher; tests record the calls.
class MailSender {
 public:
  virtual ~MailSender() = default;

  // Logs the reason line, then tries to deliver the setting's mail through
  // the server of `server`, logging against configuredLevel.
  // Returns 0 on success, 1 on failure.
  virtual int sendSetting(const MailSetting& setting, const Profile& server, ActivityLog& log,
                          int configuredLevel, const char* reason) = 0;

  // Why the latest sendSetting failed, in the words of the log, whatever the
  // log level let through; empty when the sender does not say.
  virtual std::string lastFailureReason() const { return std::string(); }

  // What the next attempts send in place of the setting's own subject, body
  // and files: the dates filled in for their occurrence (null: the
  // setting's own). Set by the worker around each mail.
  virtual void setContent(const MailContent* content) { (void)content; }

  // The flag that cuts the next attempts short (null: none). Set by the
  // worker around each job.
  virtual void setCancelFlag(const CancelFlag* cancel) { (void)cancel; }

  // True when the latest sendSetting failed after the end of its message
  // was sent and before any reply: the mail may have arrived. Such an
  // attempt is never repeated.
  virtual bool lastAttemptUnknown() const { return false; }

  // Whether the latest failed sendSetting is worth another attempt later.
  virtual FailureClass::Kind lastFailureKind() const {
    return lastAttemptUnknown() ? FailureClass::Unknown : FailureClass::Lasting;
  }
  // The reason of the latest failure as the user is told it.
  virtual std::string lastToldReason() const { return lastFailureReason(); }
  // Whether the latest failure was the mail's own, found before the server
  // was asked anything of it (a file to attach): the server is not to be
  // left alone for it.
  virtual bool lastFailureWasLocal() const { return false; }

  // Called on the sending thread just before each attempt's final dot (null:
  // nothing). Set by the worker.
  virtual void setBeforeEndOfMessage(void (*callback)(void*), void* context) {
    (void)callback;
    (void)context;
  }
  // From the window's thread: a sign-out or a new sign-in took effect, so
  // access tokens cached for sending are no longer used.
  virtual void dropCachedSignIns() {}
};
