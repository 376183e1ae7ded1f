/*
 * Carries one mail setting through one SMTP attempt and records how it ended. sendSetting picks
 * the path: a signed-in account goes through sendSignedIn, which gets an access token and calls
 * dispatchMail with it held in bearerToken_, and every other account goes straight to
 * dispatchMail. dispatchMail reads the password, opens the attachments, converts the sender name,
 * subject and body from Shift_JIS to ISO-2022-JP, opens a client from the factory, runs the
 * dialogue and ends with QUIT. Each outcome is left in the last* fields, which the MailSender
 * accessors read after the call; lastFailureReason_ may point into madeReason_, so the two are
 * written together.
 */
#include "delivery/MailDispatcher.h"

#include <cstring>
#include <memory>
#include <vector>

#include "delivery/AttachedFile.h"
#include "delivery/KatakanaWidener.h"
#include "delivery/MailContent.h"
#include "delivery/SmtpClientFactory.h"
#include "platform/CancelFlag.h"
#include "platform/FileSystem.h"
#include "platform/ShiftJis.h"
#include "platform/Utf8.h"
#include "settings/MailSetting.h"
#include "settings/Profile.h"
#include "signin/CredentialStore.h"
#include "signin/OAuthEndpoints.h"
#include "signin/OAuthTokenSource.h"
#include "signin/SplitCredential.h"
#include "QorSecureSmtpSocket.h"
#include "QorSmtpSocket.h"
#include "SmtpAttachment.h"
#include "brannet.h"

namespace {

// Reasons are handed out as pointers to these arrays, and later code compares the pointer itself
// with kAuthFailed to spot a refused login, so each reason must stay a distinct array and be
// returned as such.
const char kHostNotFound[] = "ホストがみつかりません";
const char kCannotConnect[] = "ホストに接続できませんでした";
const char kUnexpected[] = "予期しないエラーが発生しました";
const char kRefused[] = "サーバーに接続を拒否されました";
const char kBadSender[] = "あなたのメールアドレスが正しくありません";
const char kBadRecipient[] = "送信先のメールアドレスが正しくありません";
const char kTlsFailed[] = "TLSの接続に失敗しました";
const char kCertificate[] = "サーバー証明書を確認できませんでした";
const char kNoStartTls[] = "STARTTLSが使えませんでした";
const char kAuthFailed[] = "SMTP認証に失敗しました";
const char kSignInAgain[] = "再サインインが必要です";
const char kSignInUnreachable[] = "サインインサーバーに接続できませんでした";
const char kSignInNotStored[] = "サインイン情報を保存できませんでした";
// The certificate was trusted without knowing whether it is revoked.
const char kRevocationUnchecked[] =
    "server certificate revocation not checked: revocation server unreachable";
const char kUnknown[] = "送信されたか不明です";
const char kAttachmentMissing[] = "添付ファイルが見つかりません";
const char kAttachmentUnreadable[] = "添付ファイルを読み込めません";
const char kTooLarge[] = "メールが大きすぎます";

// Logged for a throw that carries no code of the socket library.
const int kNoCode = -1;

// Plain 7-bit text needs no conversion; any byte with the top bit set sends the text through the
// Shift_JIS to ISO-2022-JP path.
bool hasHighBitByte(const std::string& text) {
  for (unsigned char c : text)
    if (c & 0x80) return true;
  return false;
}

// Single bytes that are no character become the geta mark 81AC: the
// converter would pass them on raw, and the mail would be neither 7-bit nor
// ISO-2022-JP.
std::string replaceStrayBytes(const std::string& sjis) {
  std::string out;
  out.reserve(sjis.size());
  for (size_t i = 0; i < sjis.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(sjis[i]);
    // A lead byte with a byte after it is copied as one pair and both are stepped over, so a trail
    // byte is never tested as a stray single byte; a lead byte at the very end falls to the other
    // two branches.
    if (isShiftJisLeadByte(c) && i + 1 < sjis.size()) {
      out.append(sjis, i++, 2);
    } else if (isStrayShiftJisByte(c)) {
      out.append("\x81\xAC");
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// ISO-2022-JP of Shift_JIS text whose half-width katakana are widened first:
// the converter would pass them on as raw 8-bit bytes, which mail cannot carry.
std::string convertToJis(const std::string& sjis) {
  // Widening runs first so half-width kana become double-byte pairs; the stray-byte pass then sees
  // only pairs and single bytes the converter can handle.
  const std::string wide = replaceStrayBytes(KatakanaWidener::widen(sjis.c_str()));
  // Four output bytes per input byte plus the closing NUL bounds what the converter can write,
  // escape sequences included; the result is read back up to that NUL.
  std::vector<unsigned char> jis(4 * wide.size() + 1);
  qornkf_sjis2jis(reinterpret_cast<const unsigned char*>(wide.c_str()), jis.data());
  return std::string(reinterpret_cast<const char*>(jis.data()));
}

}  // namespace

MailDispatcher::MailDispatcher(SmtpClientFactory& clients, CredentialStore& credentials,
                               FileSystem& files)
    : clients_(clients), credentials_(credentials), files_(files) {}

MailDispatcher::~MailDispatcher() = default;

void MailDispatcher::setTimeouts(int exchangeMilliseconds, int quitMilliseconds) {
  exchangeTimeout_ = exchangeMilliseconds;
  quitTimeout_ = quitMilliseconds;
}

// Maps a code thrown while opening the connection to its logged reason: 2 to the host-not-found
// text, 3 and 4 to the cannot-connect text, anything else to the unexpected-error text.
const char* MailDispatcher::connectReason(int code) {
  switch (code) {
    case 2: return kHostNotFound;
    case 3:
    case 4: return kCannotConnect;
    default: return kUnexpected;
  }
}

// Maps a code thrown during the dialogue or the sign-in to its logged reason; codes without an
// entry fall back to the unexpected-error text. AuthFailedCode must map to the kAuthFailed pointer
// for the cached-token retry to trigger.
const char* MailDispatcher::sendReason(int code) {
  switch (code) {
    case 5: return kRefused;
    case 12: return kBadSender;
    case 13: return kBadRecipient;
    case 16: return kTlsFailed;
    case 17: return kCertificate;
    case 18: return kNoStartTls;
    case AuthFailedCode: return kAuthFailed;
    case QorSocket::ERR_TOO_LARGE: return kTooLarge;
    case QorSocket::ERR_ATTACHMENT: return kAttachmentUnreadable;
    case OAuthTokenSource::SignInAgain: return kSignInAgain;
    case OAuthTokenSource::Unreachable: return kSignInUnreachable;
    case OAuthTokenSource::StoreFailed: return kSignInNotStored;
    default: return kUnexpected;
  }
}

std::string MailDispatcher::encodeHeaderWord(const char* text) {
  const std::string plain = text ? text : "";
  if (!hasHighBitByte(plain)) return plain;
  const std::string jis = convertToJis(plain);
  // Base64 needs four characters per started group of three bytes, plus the NUL: 10 bytes of JIS
  // give 4 * 4 + 1 = 17.
  std::vector<char> base64(4 * ((jis.size() + 2) / 3) + 1);
  qorbase64_encode(jis.c_str(), base64.data());
  return std::string("=?ISO-2022-JP?B?") + base64.data() + "?=";
}

// Same ASCII short cut as encodeHeaderWord, but the converted text is returned raw, without the
// encoded-word wrapper or Base64.
std::string MailDispatcher::toJisText(const char* text) {
  const std::string plain = text ? text : "";
  if (!hasHighBitByte(plain)) return plain;
  return convertToJis(plain);
}

// Walks the text as the converter would, one single byte or one lead-plus-trail pair at a time,
// and answers true at the first character that would come out as the geta mark.
bool MailDispatcher::hasUnsendableCharacter(const char* text) {
  if (!text) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    if (!isShiftJisLeadByte(*p)) {
      // Half-width katakana are widened first; the single bytes that are no
      // character go out as the geta mark.
      if (isStrayShiftJisByte(*p)) return true;
      ++p;
      continue;
    }
    // A lead byte at the end is dropped rather than replaced, so it is not counted as unsendable.
    if (p[1] == 0) break;  // the converter drops a cut lead byte
    // The converter itself decides, one character at a time; a geta mark the
    // user typed (81AC) is a character like any other.
    const unsigned char character[3] = {p[0], p[1], 0};
    // One pair converts to at most the shift into double-byte text, two bytes and the shift back,
    // well inside nine bytes.
    unsigned char jis[4 * 2 + 1];
    qornkf_sjis2jis(character, jis);
    // The pair checked is the converted character itself, read just after the three-byte shift
    // sequence; seeing the geta mark there when the input was not 81AC means the converter had no
    // code for the character.
    if (jis[3] == 0x22 && jis[4] == 0x2E && !(p[0] == 0x81 && p[1] == 0xAC)) return true;
    p += 2;
  }
  return false;
}

bool MailDispatcher::mailHasUnsendableCharacter(const Profile& profile,
                                                const MailSetting& setting) {
  // The record's fields need not end in a NUL, so strnlen bounds each read to the field's size
  // before the text is checked.
  const std::string subject(setting.subject, strnlen(setting.subject, sizeof setting.subject));
  return hasUnsendableCharacter(
             std::string(profile.userName, strnlen(profile.userName, sizeof profile.userName))
                 .c_str()) ||
         hasUnsendableCharacter(subject.c_str()) || hasUnsendableCharacter(setting.bodyText());
}

const char* MailDispatcher::unknownReason() { return kUnknown; }

std::string MailDispatcher::tooLargeReason(uint64_t bytes) {
  const uint64_t mebibyte = 1024 * 1024;
  // Rounds up to whole mebibytes: 25 MiB plus one byte gives (26214401 + 1048575) / 1048576 = 26,
  // shown as 26 MB.
  return std::string(kTooLarge) + "（" + std::to_string((bytes + mebibyte - 1) / mebibyte) +
         " MB）";
}

void MailDispatcher::failBeforeSending(int code, const std::string& reason, FailureClass::Kind kind,
                                       ActivityLog& log, int configuredLevel) {
  // madeReason_ owns the text and lastFailureReason_ points into it, so madeReason_ must not
  // change until the reason has been read.
  madeReason_ = reason;
  lastFailureReason_ = madeReason_.c_str();
  // Failures found here happen before any connection, so they are marked local; nothing reached a
  // server.
  lastLocal_ = true;
  lastTold_ = madeReason_;
  lastKind_ = kind;
  log.writeAt(configuredLevel, 1, "send message failed [%d: %s]", code, lastFailureReason_);
  log.writeAt(configuredLevel, 2, "send mail failed");
}

bool MailDispatcher::openAttachments(const std::vector<std::string>& paths,
                                     std::vector<std::unique_ptr<AttachedFile>>& files,
                                     ActivityLog& log, int configuredLevel) {
  // Every file is opened, and its size added, before the limit is checked; the files already
  // opened stay in `files`, owned by the caller, even when this returns false.
  uint64_t total = 0;
  for (const std::string& path : paths) {
    FileSystem::Sendable opened = files_.openToSend(path);
    if (!opened.file) {
      // Often a report not written yet: worth another try.
      const std::string name = Utf8::toShiftJis(AttachedFile::nameOf(path));
      failBeforeSending(QorSocket::ERR_ATTACHMENT,
                        opened.missing ? std::string(kAttachmentMissing) + ": " + name
                                       : std::string(kAttachmentUnreadable) + ": " + name + "（" +
                                             opened.reason + "）",
                        FailureClass::Passing, log, configuredLevel);
      return false;
    }
    total += opened.size;
    files.push_back(std::make_unique<AttachedFile>(path, std::move(opened)));
  }
  // Only the sum counts: two files of 13 MiB each, 26 MiB together, exceed the limit and fail as
  // lasting, since another try would not shrink them.
  if (total > AttachmentLimit) {
    failBeforeSending(QorSocket::ERR_TOO_LARGE, tooLargeReason(total), FailureClass::Lasting, log,
                      configuredLevel);
    return false;
  }
  return true;
}

// True only when a flag was set and it has been raised; without a flag no attempt is ever cut
// short.
bool MailDispatcher::cutShort() const { return cancel_ && cancel_->raised(); }

void MailDispatcher::dropCachedSignIns() {
  if (tokens_ != nullptr) tokens_->dropCached();
}

// tokens is held as a raw pointer, so the source must outlive every signed-in send; a null source
// makes sendSignedIn fail as needing a new sign-in.
void MailDispatcher::useSignIn(OAuthTokenSource* tokens, const std::string& oauthBase) {
  tokens_ = tokens;
  oauthBase_ = oauthBase;
}

int MailDispatcher::sendSetting(const MailSetting& setting, const Profile& server, ActivityLog& log,
                                int configuredLevel, const char* reason) {
  log.writeAt(configuredLevel, 1, "%s", reason);
  // A signed-in account never reaches the password path below; smtpAuth 1 logs in with the stored
  // password, any other value sends no login.
  if (server.smtpAuth == Profile::AuthOAuth)
    return sendSignedIn(setting, server, log, configuredLevel);
  // The user field may fill its whole size without a NUL, so it is copied with a bounded length
  // before its c_str() is passed on.
  const std::string authUser(server.smtpUser, strnlen(server.smtpUser, sizeof server.smtpUser));
  return dispatchMail(setting, server.smtpServer, server.smtpPort, server.userName,
                      server.mailAddress, server.smtpSecurity,
                      server.smtpAuth == 1 ? authUser.c_str() : nullptr, log, configuredLevel);
}

int MailDispatcher::dispatchMail(const MailSetting& setting, const char* host, int port,
                                 const char* userName, const char* mailAddress, ActivityLog& log,
                                 int configuredLevel) {
  // No protection and no login: the full overload then creates a plain client and skips the
  // password.
  return dispatchMail(setting, host, port, userName, mailAddress, Profile::SecurityNone, nullptr,
                      log, configuredLevel);
}

int MailDispatcher::dispatchMail(const MailSetting& setting, const char* host, int port,
                                 const char* userName, const char* mailAddress, int security,
                                 const char* authUser, ActivityLog& log, int configuredLevel) {
  // Every result field is reset first, so nothing from an earlier attempt leaks into this one's
  // accessors.
  bool sent = false;
  bool cachedRefused = false;
  lastFailureReason_ = kUnexpected;
  lastUnknown_ = false;
  lastLocal_ = false;
  lastKind_ = FailureClass::Lasting;
  lastTold_.clear();
  std::string password;
  try {
    // Without a password there is nothing to log in with: no connection at all.
    if (authUser && !bearerToken_ &&
        (authUser[0] == '\0' || credentials_.read(CredentialStore::targetName(authUser, host),
                                                  password) != CredentialStore::Success)) {
      // Wiped on this early exit, as on every other, so the password never outlives the attempt.
      CredentialStore::wipe(password);
      lastFailureReason_ = kAuthFailed;
      lastTold_ = kAuthFailed;
      log.writeAt(configuredLevel, 1, "send message failed [%d: %s]", AuthFailedCode, kAuthFailed);
      log.writeAt(configuredLevel, 2, "send mail failed");
      // Returns before the common ending, which is why both log lines are written here; lastKind_
      // stays lasting from the reset above.
      return 1;
    }

    std::vector<std::unique_ptr<AttachedFile>> attached;
    // Text and files set with setContent win over the setting's own; with none, the subject, body
    // and paths come from the setting.
    if (!openAttachments(content_ ? content_->attachments : setting.attachments, attached, log,
                         configuredLevel)) {
      CredentialStore::wipe(password);
      return 1;
    }
    std::vector<SmtpAttachment*> parts;
    for (const auto& file : attached) parts.push_back(file.get());

    const std::string name = encodeHeaderWord(userName);
    const std::string subject = encodeHeaderWord(
        content_ ? content_->subject.c_str()
                 : std::string(setting.subject, strnlen(setting.subject, sizeof setting.subject))
                       .c_str());
    const std::string body = toJisText(content_ ? content_->body.c_str() : setting.bodyText());

    std::unique_ptr<QorSmtpSocket> client;
    // The secure client's own sendMail and quit are not virtual: call them
    // through its type.
    QorSecureSmtpSocket* secure = nullptr;
    try {
      // Only an unprotected connection without login gets the plain client; any security setting
      // or login needs the secure one.
      if (security == Profile::SecurityNone && !authUser) {
        client = clients_.create(host, port);
      } else {
        std::unique_ptr<QorSecureSmtpSocket> made = clients_.createSecure(host, port);
        made->setSecurity(security);
        if (authUser && bearerToken_)
          made->setBearerToken(authUser, bearerToken_);
        else if (authUser)
          made->setCredentials(authUser, password.c_str());
        // The password has been handed to the client, so this copy is wiped before the connection
        // opens.
        CredentialStore::wipe(password);
        secure = made.get();
        client = std::move(made);
      }
      client->setMailer(MailerName);
      if (cancel_) client->setCancelFlag(cancel_->address());
      client->setBeforeEndOfMessage(beforeEnd_, beforeEndContext_);
      if (!parts.empty()) client->setAttachments(parts.data(), static_cast<int>(parts.size()));
      // Only stored before the connection: it bounds the lookup and the
      // connect together.
      client->setTimeout(exchangeTimeout_);
      client->open();
    } catch (int code) {
      // A raised flag explains the failure better than the socket's code, so its reason is logged,
      // under the cancelled code.
      lastFailureReason_ = cutShort() ? CancelFlag::text(cancel_->reason()) : connectReason(code);
      lastKind_ = FailureClass::classify(code, 0, false, false, QorSocket::WIRE_INTACT);
      log.writeAt(configuredLevel, 1, "socket open failed [%d: %s]",
                  cutShort() ? int(QorSocket::ERR_CANCELLED) : code, lastFailureReason_);
      client.reset();
    } catch (decltype(QorSocket::ERR_STARTUP) code) {
      // The network layer did not start: this attempt fails, the program goes on.
      lastKind_ = FailureClass::Passing;
      log.writeAt(configuredLevel, 1, "socket open failed [%d: %s]", static_cast<int>(code),
                  kUnexpected);
      client.reset();
    } catch (...) {
      // Out of memory, or a start-up failure whose type did not match across
      // the DLL border: still only this attempt fails.
      log.writeAt(configuredLevel, 1, "socket open failed [%d: %s]", kNoCode, kUnexpected);
      client.reset();
    }

    if (client) {
      // The exchange timeout is applied again to the opened connection before the dialogue; the
      // quit timeout replaces it afterwards.
      client->setTimeout(exchangeTimeout_);
      bool attachmentBroke = false;
      try {
        if (secure) {
          secure->sendMail(name.c_str(), mailAddress, setting.toText(), subject.c_str(),
                           body.c_str(), setting.ccText(), setting.extraTextText());
        } else {
          client->sendMail(name.c_str(), mailAddress, setting.toText(), subject.c_str(),
                           body.c_str(), setting.ccText(), setting.extraTextText());
        }
        sent = true;
      } catch (int code) {
        // The final dot went out and no reply came: the server may well have
        // the mail, whatever cut the connection. Never to be sent again.
        lastUnknown_ = client->endOfMessageSent() && client->lastReplyCode() == 0;
        // A step the connection went under was not refused: its code's
        // reason would blame the address or the server. TLS names itself,
        // and a cut-short attempt is told by the flag's reason.
        const int wire = cutShort() ? int(QorSocket::WIRE_INTACT) : client->wireFailure();
        const bool lost = wire == QorSocket::WIRE_LOST && code != QorSocket::ERR_TLS;
        // Picked in order: an unknown outcome first, then a cut-short attempt, then a lost
        // connection, and only then the code's own reason.
        lastFailureReason_ = lastUnknown_ ? kUnknown
                             : cutShort() ? CancelFlag::text(cancel_->reason())
                             : lost       ? FailureClass::ConnectionLost
                                          : sendReason(code);
        // The generic too-large reason is replaced by one that gives the size the client measured
        // for the message.
        if (!lastUnknown_ && !cutShort() && code == QorSocket::ERR_TOO_LARGE) {
          madeReason_ = tooLargeReason(client->messageSize());
          lastFailureReason_ = madeReason_.c_str();
        } else if (!lastUnknown_ && !cutShort() && code == QorSocket::ERR_ATTACHMENT) {
          // Names the first attached file that reports itself broken; when none does, sendReason's
          // generic unreadable text stays.
          for (const auto& file : attached) {
            if (!file->broken()) continue;
            madeReason_ =
                std::string(kAttachmentUnreadable) + ": " + Utf8::toShiftJis(file->fileName());
            lastFailureReason_ = madeReason_.c_str();
            break;
          }
        }
        lastKind_ = lastUnknown_ ? FailureClass::Unknown
                                 : FailureClass::classify(code, client->lastReplyCode(),
                                                          client->endOfMessageSent(),
                                                          secure && secure->tlsEstablished(), wire);
        lastTold_ = FailureClass::toldReason(code, client->lastReplyCode(),
                                             client->endOfMessageSent(), wire, lastFailureReason_);
        attachmentBroke = code == QorSocket::ERR_ATTACHMENT;
        // Only a file that broke inside DATA counts as local; a cut-short attempt does not, even
        // with that code.
        lastLocal_ = attachmentBroke && !cutShort();
        // A cached token refused by the server is logged quietly at level 5: sendSignedIn
        // refreshes and tries once more, and that attempt's result is the one logged.
        cachedRefused = bearerCached_ && lastFailureReason_ == kAuthFailed;
        if (cachedRefused)
          log.writeAt(configuredLevel, 5, "oauth cached token refused");
        else
          log.writeAt(configuredLevel, 1, "send message failed [%d: %s]",
                      cutShort() ? int(QorSocket::ERR_CANCELLED) : code, lastFailureReason_);
      }
      // Checked whether or not the dialogue succeeded, so a certificate trusted without a
      // revocation check is always noted.
      if (secure && secure->revocationUnchecked())
        log.writeAt(configuredLevel, 5, "%s", kRevocationUnchecked);
      client->setTimeout(quitTimeout_);
      // Cut short, or a file that broke inside DATA: the connection is
      // dropped as it is, no QUIT (it would read as the message's text).
      if (!cutShort() && !attachmentBroke) try {
          if (secure) {
            secure->quit();
          } else {
            client->quit();
          }
        } catch (...) {
        }
    }
  } catch (...) {
    // Anything else (out of memory, a foreign throw) fails this attempt only.
    log.writeAt(configuredLevel, 1, "send message failed [%d: %s]", kNoCode, kUnexpected);
    // A throw from outside the guarded steps overrides whatever the inner handlers had recorded.
    lastFailureReason_ = kUnexpected;
    lastKind_ = FailureClass::Lasting;
    lastTold_.clear();
    sent = false;
  }
  CredentialStore::wipe(password);
  // Success clears the reason so lastFailureReason() reads empty.
  if (sent) lastFailureReason_ = "";
  // When no separate told reason was set, the logged reason is what the user is told.
  if (!sent && lastTold_.empty()) lastTold_ = lastFailureReason_;
  // Skipped for a refused cached token, so one send does not log both a failure and, after the
  // refresh, its real result.
  if (!cachedRefused)
    log.writeAt(configuredLevel, 2, sent ? "send mail success" : "send mail failed");
  return sent ? 0 : 1;
}

// Records a sign-in failure as a send failure before any connection: the code comes from the token
// source, and classification treats the wire as intact.
int MailDispatcher::failSignIn(int code, ActivityLog& log, int configuredLevel) {
  // Exit, log-off or sleep during the token request: cut short, as a send is.
  lastFailureReason_ = cutShort() ? CancelFlag::text(cancel_->reason()) : sendReason(code);
  lastUnknown_ = false;
  lastKind_ = FailureClass::classify(code, 0, false, false, QorSocket::WIRE_INTACT);
  lastTold_ = lastFailureReason_;
  log.writeAt(configuredLevel, 1, "send message failed [%d: %s]",
              cutShort() ? int(QorSocket::ERR_CANCELLED) : code, lastFailureReason_);
  log.writeAt(configuredLevel, 2, "send mail failed");
  return 1;
}

int MailDispatcher::sendSignedIn(const MailSetting& setting, const Profile& server,
                                 ActivityLog& log, int configuredLevel) {
  const std::string user(server.smtpUser, strnlen(server.smtpUser, sizeof server.smtpUser));
  const std::string host(server.smtpServer, strnlen(server.smtpServer, sizeof server.smtpServer));
  const std::string clientId(server.oauthClientId,
                             strnlen(server.oauthClientId, sizeof server.oauthClientId));
  const std::string tenant(server.oauthTenant,
                           strnlen(server.oauthTenant, sizeof server.oauthTenant));
  // A missing token source, an empty user or a provider other than the two known ones cannot get a
  // token, so the send fails as needing a new sign-in.
  if (tokens_ == nullptr || user.empty() ||
      (server.oauthProvider != Profile::OAuthMicrosoft &&
       server.oauthProvider != Profile::OAuthGoogle))
    return failSignIn(OAuthTokenSource::SignInAgain, log, configuredLevel);
  if (!oauthBase_.empty()) log.writeAt(configuredLevel, 1, "oauth base %s", oauthBase_.c_str());

  int result = 1;
  std::string token;
  try {
    std::string clientSecret;
    // Google's desktop clients have a secret; a missing one is the token
    // endpoint's to refuse.
    if (server.oauthProvider == Profile::OAuthGoogle)
      SplitCredential::read(credentials_, SplitCredential::clientSecretTarget(clientId.c_str()),
                            clientSecret);
    const OAuthEndpoints endpoints(static_cast<OAuthEndpoints::Provider>(server.oauthProvider),
                                   tenant, clientId, clientSecret, oauthBase_);
    CredentialStore::wipe(clientSecret);
    const std::string target = SplitCredential::tokenTarget(user.c_str(), host.c_str());
    // Asked before the token is fetched: only a token that was already fresh can be the stale one
    // that earns a refresh and a second attempt.
    const bool cached = tokens_->fresh(target);
    int got = tokens_->accessToken(endpoints, target, user, log, configuredLevel, token, cancel_);
    if (got != 0) {
      CredentialStore::wipe(token);
      return failSignIn(got, log, configuredLevel);
    }
    // bearerToken_ points into token's buffer; it is cleared after each dispatchMail, before token
    // is wiped or destroyed, and dispatchMail then skips reading a password.
    bearerToken_ = token.c_str();
    bearerCached_ = cached;
    result =
        dispatchMail(setting, server.smtpServer, server.smtpPort, server.userName,
                     server.mailAddress, server.smtpSecurity, user.c_str(), log, configuredLevel);
    bearerToken_ = nullptr;
    bearerCached_ = false;
    // A cached token the server no longer takes (revoked, or the clock
    // misled us): one refresh, one more attempt.
    if (result != 0 && cached && lastFailureReason_ == kAuthFailed) {
      // The refresh bypasses the cache; bearerCached_ stays false, so a second refusal is logged
      // as the send's result.
      got = tokens_->refresh(endpoints, target, user, log, configuredLevel, token, cancel_);
      if (got != 0) {
        CredentialStore::wipe(token);
        return failSignIn(got, log, configuredLevel);
      }
      bearerToken_ = token.c_str();
      result =
          dispatchMail(setting, server.smtpServer, server.smtpPort, server.userName,
                       server.mailAddress, server.smtpSecurity, user.c_str(), log, configuredLevel);
      bearerToken_ = nullptr;
    }
  } catch (...) {
    // Clears the borrowed pointer before token is wiped on the way out, so a later send cannot use
    // a dangling token.
    bearerToken_ = nullptr;
    bearerCached_ = false;
    CredentialStore::wipe(token);
    log.writeAt(configuredLevel, 1, "send message failed [%d: %s]", kNoCode, kUnexpected);
    lastFailureReason_ = kUnexpected;
    lastKind_ = FailureClass::Lasting;
    lastTold_ = kUnexpected;
    return 1;
  }
  // The token is wiped on every return from the try, the failure paths above and this normal one.
  CredentialStore::wipe(token);
  return result;
}
