/*
 * Runs one SMTP delivery per connection over the socket handle that QorSocket opens. sendMail
 * wraps the handle in an SmtpSocketChannel and SmtpDialogue that last only for that call, then
 * reads the greeting, sends EHLO and runs composeMail and deliverMail, the two steps
 * QorSecureSmtpSocket reuses after its own TLS and login. Through track, the dialogue writes the
 * latest reply code, the end-of-message flag and the wire failure into this object's fields, which
 * the accessors read afterwards. The time-out and the attachments are stored state that the next
 * sendMail uses, and the attachments are dropped when it ends.
 */
#include "QorSmtpSocket.h"

#include "SmtpDialogue.h"
#include "SmtpMessage.h"
#include "SmtpReplyReader.h"
#include "SmtpSocketChannel.h"

#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <sys/socket.h>
#include <sys/time.h>
#endif

namespace {

char* copyText(const char* text) {
  size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace
QorSmtpSocket::QorSmtpSocket(const char* host, int port)
    : QorSocket(host, port),
      lastReply(0),
      endSent(false),
      wire(WIRE_INTACT),
      beforeEnd(nullptr),
      beforeEndContext(nullptr),
      timeout(0),
      mailer(nullptr),
      attachments(nullptr),
      attachmentCount(0),
      lastMessageSize(0) {
  // The socket is not open yet, so 10 seconds is only stored until open or a later setTimeout.
  setTimeout(10000);
}

QorSmtpSocket::~QorSmtpSocket() { delete[] mailer; }

void QorSmtpSocket::setTimeout(int milliseconds) {
  timeout = milliseconds;
  if (socketHandle == NOT_OPENED) return;
#if defined(_WIN32)
  // Winsock takes the time-out as a DWORD of milliseconds.
  DWORD value = static_cast<DWORD>(milliseconds);
  setsockopt(socketHandle, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value),
             sizeof value);
  setsockopt(socketHandle, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value),
             sizeof value);
#else
  timeval value;
  // A timeval splits the milliseconds: 2500 gives 2 s and 500000 µs.
  value.tv_sec = milliseconds / 1000;
  value.tv_usec = (milliseconds % 1000) * 1000;
  setsockopt(socketHandle, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
  setsockopt(socketHandle, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
#endif
}

int QorSmtpSocket::getTimeout() const { return timeout; }

void QorSmtpSocket::setMailer(const char* text) {
  delete[] mailer;
  // The old copy is freed first; null leaves no mailer.
  mailer = text != nullptr ? copyText(text) : nullptr;
}

const char* QorSmtpSocket::getMailer() const { return mailer; }

void QorSmtpSocket::sendMail(const char* fromName, const char* fromAddress, const char* to,
                             const char* subject, const char* body, const char* cc,
                             const char* bcc) {
  // The files serve this one mail, however it ends.
  struct Forget {
    QorSmtpSocket& self;
    // Runs on return and on throw alike, so a later sendMail never reuses this mail's file
    // pointers.
    ~Forget() { self.forgetAttachments(); }
  } forget{*this};
  lastMessageSize = 0;

  // Both live only for this call; quit builds its own pair.
  SmtpSocketChannel socket(*this, socketHandle, timeout);
  SmtpDialogue dialogue(socket);
  dialogue.track(&lastReply, &endSent, &wire, beforeEnd, beforeEndContext);
  dialogue.expect(220, ERR_GREETING);
  std::vector<std::string> extensions;
  dialogue.ehlo(fromAddress, extensions);
  SmtpMessage message = composeMail(extensions, fromName, fromAddress, to, subject, body, cc);
  deliverMail(dialogue, message, fromAddress, to, cc, bcc);
}

SmtpMessage QorSmtpSocket::composeMail(const std::vector<std::string>& ehloLines,
                                       const char* fromName, const char* fromAddress,
                                       const char* to, const char* subject, const char* body,
                                       const char* cc) {
  SmtpMessage message(mailer, fromName, fromAddress, to, cc, subject, body, attachments,
                      attachmentCount);
  // Stored before checkSize so that messageSize tells the size even when ERR_TOO_LARGE is thrown.
  lastMessageSize = message.size();
  SmtpDialogue::checkSize(message, ehloLines);
  return message;
}

void QorSmtpSocket::deliverMail(SmtpDialogue& dialogue, SmtpMessage& message,
                                const char* fromAddress, const char* to, const char* cc,
                                const char* bcc) {
  try {
    dialogue.deliver(message, fromAddress, to, cc, bcc);
  } catch (int code) {
    // What went out is a message cut short; only a closed connection keeps
    // a later QUIT, or anything else, from ending it.
    if (code == ERR_ATTACHMENT) close();
    throw;
  }
}

void QorSmtpSocket::setAttachments(SmtpAttachment* const* files, int count) {
  // A count of zero or less clears both fields; null files with a positive count also leave the
  // count at 0.
  attachments = count > 0 ? files : nullptr;
  attachmentCount = files != nullptr && count > 0 ? count : 0;
}

void QorSmtpSocket::forgetAttachments() {
  attachments = nullptr;
  attachmentCount = 0;
}

uint64_t QorSmtpSocket::messageSize() const { return lastMessageSize; }

void QorSmtpSocket::quit() {
  // Closed after a file failed: the server drops what it got.
  if (socketHandle == NOT_OPENED) return;
  // This dialogue is not tracked, so QUIT's reply leaves lastReply and the wire state of the mail
  // untouched.
  SmtpSocketChannel socket(*this, socketHandle, timeout);
  SmtpDialogue dialogue(socket);
  try {
    dialogue.sendLine("QUIT\r\n", 0);
  } catch (int) {
    // A server that has gone needs no QUIT; the reply read below ends at once.
  }
  // Reached even when the send failed.
  dialogue.readReply();
}

void QorSmtpSocket::open() { openWithin(timeout); }

int QorSmtpSocket::lastReplyCode() const { return lastReply; }

int QorSmtpSocket::wireFailure() const { return wire; }

bool QorSmtpSocket::endOfMessageSent() const { return endSent; }

void QorSmtpSocket::setBeforeEndOfMessage(void (*callback)(void* context), void* context) {
  beforeEnd = callback;
  beforeEndContext = context;
}

// Reads one reply through SmtpReplyReader on a fresh channel and returns what read gives.
int QorSmtpSocket::recvMsgCom() {
  SmtpSocketChannel socket(*this, socketHandle, timeout);
  SmtpReplyReader reader(socket);
  return reader.read();
}
