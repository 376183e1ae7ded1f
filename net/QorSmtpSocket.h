#pragma once
#include "QorSocket.h"

#include <cstdint>
#include <string>
#include <vector>

class SmtpAttachment;
class SmtpDialogue;
class SmtpMessage;

// Delivers one mail per connection: greeting, EHLO, MAIL FROM, RCPT TO,
// DATA, headers, body (and files, when set), end of data; refusals are
// thrown as int codes (QorSocket::ERR_GREETING, ERR_EHLO ... ERR_MESSAGE,
// ERR_TOO_LARGE, ERR_ATTACHMENT). Each command with its reply, the header
// and text together, and each chunk of a file's lines end within the
// time-out; a reply past SmtpReplyReader's limits, a send that fails and a
// sender or recipient address holding CR or LF fail their step with its
// code.
class BRANNET_API QorSmtpSocket : public QorSocket {
 public:
  QorSmtpSocket(const char* host, int port);
  virtual ~QorSmtpSocket();

  // Milliseconds for every later send and receive; applied at once only
  // when the socket is open, otherwise only stored.
  void setTimeout(int milliseconds);
  int getTimeout() const;
  void setMailer(const char* mailer);
  const char* getMailer() const;

  // Header values must already be encoded words where needed and the body
  // ISO-2022-JP. fromName, to, subject, cc and bcc may be null or empty.
  // Each address of to, cc and bcc (separated by "," or ";") gets its own
  // RCPT TO; bcc appears in no header.
  void sendMail(const char* fromName, const char* fromAddress, const char* to, const char* subject,
                const char* body, const char* cc, const char* bcc);
  // Sends QUIT and reads one reply, whatever it is.
  void quit();

  // Connects within the stored time-out (QorSocket::open waits
  // DEFAULT_CONNECT_TIMEOUT); throws as QorSocket::open.
  void open();

  // The code of the latest reply the latest sendMail read (0: none came,
  // or its failing step got none).
  int lastReplyCode() const;
  // How the failing step of the latest sendMail failed on the wire, a
  // QorSocket::WIRE_ value: WIRE_INTACT when it did not (a refusal, an
  // address refused before sending).
  int wireFailure() const;
  // Whether the latest sendMail sent its final dot: a failure after it may
  // still have delivered the mail.
  bool endOfMessageSent() const;
  // Called on the sending thread just before the final dot goes out (null:
  // nothing); it must not throw.
  void setBeforeEndOfMessage(void (*callback)(void* context), void* context);
  // Files for the next sendMail, sent after the text as a multipart/mixed
  // message (none: the single text part as ever). Not owned; forgotten at
  // the end of the next sendMail.
  void setAttachments(SmtpAttachment* const* files, int count);
  // The size in bytes of the message the latest sendMail put together,
  // known before MAIL FROM (0: none yet).
  uint64_t messageSize() const;

 protected:
  int32_t lastReply;
  bool endSent;
  int32_t wire;
  void (*beforeEnd)(void* context);
  void* beforeEndContext;

 private:
  int recvMsgCom();

  int32_t timeout;
  char* mailer;

 protected:
  // The steps after the last EHLO that both sockets share. composeMail
  // puts the message together (messageSize() then tells its size) and
  // throws ERR_TOO_LARGE when it carries files and is larger than the
  // server's SIZE; deliverMail runs MAIL FROM up to the end of data, and
  // when a file cannot be read it closes the connection before throwing
  // ERR_ATTACHMENT, so that nothing can end the message.
  SmtpMessage composeMail(const std::vector<std::string>& ehloLines, const char* fromName,
                          const char* fromAddress, const char* to, const char* subject,
                          const char* body, const char* cc);
  void deliverMail(SmtpDialogue& dialogue, SmtpMessage& message, const char* fromAddress,
                   const char* to, const char* cc, const char* bcc);
  void forgetAttachments();

  SmtpAttachment* const* attachments;
  int32_t attachmentCount;
  uint64_t lastMessageSize;
};
