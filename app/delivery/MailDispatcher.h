#pragma once

#include <memory>
#include <string>
#include <vector>

#include "delivery/MailSender.h"
#include "platform/ActivityLog.h"
#include "ZendrikVersion.h"

class AttachedFile;
class CredentialStore;
class FileSystem;
class MailSetting;
class OAuthTokenSource;
class SmtpClientFactory;
struct Profile;

// Turns one mail setting into one delivery attempt over SMTP: converts the
// Japanese texts for mail, runs the SMTP dialogue on a fresh connection and
// logs the outcome with a Japanese reason, and says whether a failure is
// worth another attempt. No queue: retries are the scheduler's.
class MailDispatcher : public MailSender {
 public:
  static constexpr const char* MailerName = ZENDRIK_TITLE;
  static constexpr int ExchangeTimeout = 30000;  // ms, the whole SMTP exchange
  static constexpr int QuitTimeout = 1000;       // ms, the closing QUIT

  // The reason logged when the server refuses the login, or when there is
  // no password to log in with (code 19 of the socket library).
  static constexpr int AuthFailedCode = 19;
  // The most a mail's files may hold together: what the big providers take.
  static constexpr uint64_t AttachmentLimit = 25ull * 1024 * 1024;

  // Passwords for AUTH come from `credentials`, attached files from `files`.
  MailDispatcher(SmtpClientFactory& clients, CredentialStore& credentials, FileSystem& files);
  ~MailDispatcher() override;
  MailDispatcher(const MailDispatcher&) = delete;
  MailDispatcher& operator=(const MailDispatcher&) = delete;

  // Logs the reason line at level 1, then sends with the server settings of
  // the Profile. 0 on success, 1 on failure.
  int sendSetting(const MailSetting& setting, const Profile& server, ActivityLog& log,
                  int configuredLevel, const char* reason) override;
  // The reason of the latest failed dispatchMail; empty after a success.
  std::string lastFailureReason() const override { return lastFailureReason_; }
  // A raised flag ends the attempt within the socket's poll time, logged
  // with the flag's reason (code QorSocket::ERR_CANCELLED) and without QUIT.
  void setCancelFlag(const CancelFlag* cancel) override { cancel_ = cancel; }
  void setContent(const MailContent* content) override { content_ = content; }
  bool lastAttemptUnknown() const override { return lastUnknown_; }
  FailureClass::Kind lastFailureKind() const override { return lastKind_; }
  std::string lastToldReason() const override { return lastTold_; }
  bool lastFailureWasLocal() const override { return lastLocal_; }
  void dropCachedSignIns() override;
  void setBeforeEndOfMessage(void (*callback)(void*), void* context) override {
    beforeEnd_ = callback;
    beforeEndContext_ = context;
  }
  // The reason of an attempt whose end of message was sent and whose reply
  // never came.
  static const char* unknownReason();

  // One attempt; 0 on success, 1 on failure. Never throws.
  int dispatchMail(const MailSetting& setting, const char* host, int port, const char* userName,
                   const char* mailAddress, ActivityLog& log, int configuredLevel);
  // The same over a protected connection (a Profile::Security value) and,
  // when authUser is not null, with AUTH as that user and the password stored
  // for the user at this host. A missing password fails the attempt before
  // anything is sent. With no protection and no login this is the plain
  // attempt above, byte for byte.
  int dispatchMail(const MailSetting& setting, const char* host, int port, const char* userName,
                   const char* mailAddress, int security, const char* authUser, ActivityLog& log,
                   int configuredLevel);

  // Header text for mail: unchanged when plain ASCII, else one
  // "=?ISO-2022-JP?B?...?=" word over the whole text, never split.
  static std::string encodeHeaderWord(const char* text);
  // Body text for mail: unchanged when plain ASCII, else ISO-2022-JP.
  static std::string toJisText(const char* text);
  // True when a character of the Shift_JIS text has no code in the mail's
  // ISO-2022-JP and goes out as the geta mark 〓: the user-defined area, a
  // lead byte followed by a byte that cannot end the character, or a single
  // byte that is no character (0x80, 0xA0, 0xFD..0xFF). Null reads as "".
  static bool hasUnsendableCharacter(const char* text);
  // "メールが大きすぎます（n MB）", n rounded up.
  static std::string tooLargeReason(uint64_t bytes);
  // The same over what a mail of the setting carries in Japanese: the sender's
  // name, the subject and the body.
  static bool mailHasUnsendableCharacter(const Profile& profile, const MailSetting& setting);
  // The reasons logged for an error code of the connection or of the dialogue.
  static const char* connectReason(int code);
  static const char* sendReason(int code);

  // Tests shorten the waits for a silent server.
  void setTimeouts(int exchangeMilliseconds, int quitMilliseconds);

  // Where a signed-in account's access tokens come from (smtpAuth 2), and
  // the address that replaces the providers' own (empty: theirs). Without
  // a source such a send fails as needing a new sign-in.
  void useSignIn(OAuthTokenSource* tokens, const std::string& oauthBase);

 private:
  bool cutShort() const;
  // Opens the mail's files before anything goes out: false, with the reason
  // logged, when one is missing or unreadable or they are too big together.
  bool openAttachments(const std::vector<std::string>& paths,
                       std::vector<std::unique_ptr<AttachedFile>>& files, ActivityLog& log,
                       int configuredLevel);
  void failBeforeSending(int code, const std::string& reason, FailureClass::Kind kind,
                         ActivityLog& log, int configuredLevel);

  SmtpClientFactory& clients_;
  CredentialStore& credentials_;
  FileSystem& files_;
  const MailContent* content_ = nullptr;
  // A reason made for this attempt (a file's name in it); lastFailureReason_
  // may point here.
  std::string madeReason_;
  int exchangeTimeout_ = ExchangeTimeout;
  int quitTimeout_ = QuitTimeout;
  const char* lastFailureReason_ = "";
  const CancelFlag* cancel_ = nullptr;
  bool lastUnknown_ = false;
  bool lastLocal_ = false;
  FailureClass::Kind lastKind_ = FailureClass::Lasting;
  std::string lastTold_;
  void (*beforeEnd_)(void*) = nullptr;
  void* beforeEndContext_ = nullptr;
  OAuthTokenSource* tokens_ = nullptr;
  std::string oauthBase_;
  // While a signed-in send runs: the access token in place of the password.
  const char* bearerToken_ = nullptr;
  // The bearer token is a cached one: a refused login is logged as such, not
  // as the send's result, which the attempt after the refresh gives.
  bool bearerCached_ = false;

  int sendSignedIn(const MailSetting& setting, const Profile& server, ActivityLog& log,
                   int configuredLevel);
  int failSignIn(int code, ActivityLog& log, int configuredLevel);
};
