#include "delivery/FailureClass.h"

#include <cstdio>

#include "QorSocket.h"

namespace {

// Codes of the socket library and of the sign-in.
const int kOpenFirst = 1;  // no network stack
const int kOpenLast = 4;   // no connection
const int kTls = 16;       // handshake refused, or TLS broken later
const int kCertificate = 17;
const int kNoStartTls = 18;
const int kSignInUnreachable = 21;

// Steps that wait for a reply: greeting, EHLO, MAIL, RCPT, DATA, the dot,
// and the login.
bool waitsForReply(int code) { return code == 5 || (code >= 11 && code <= 15) || code == 19; }

}  // namespace

FailureClass::Kind FailureClass::classify(int code, int lastReply, bool endSent, bool tlsUp,
                                          int wire) {
  const bool noReply = wire != QorSocket::WIRE_INTACT;
  if (code >= kOpenFirst && code <= kOpenLast) return Passing;
  if (code == kSignInUnreachable) return Passing;
  // A file that could not be read is often one still being written; a mail
  // too big stays too big.
  if (code == QorSocket::ERR_ATTACHMENT) return Passing;
  if (code == QorSocket::ERR_TOO_LARGE) return Lasting;
  if (code == kCertificate) return Lasting;
  // Only a handshake the server itself refused is lasting.
  if (code == kTls) return tlsUp || noReply ? Passing : Lasting;
  // The reply first: even STARTTLS may be refused only for now.
  if (lastReply >= 500 && lastReply <= 599) return Lasting;
  if (lastReply >= 400 && lastReply <= 499) return Passing;
  if (lastReply == 0 && endSent) return Unknown;
  if (noReply) return Passing;
  if (code == kNoStartTls) return Lasting;
  if (lastReply == 0 && waitsForReply(code)) return Passing;
  return Lasting;
}

std::string FailureClass::toldReason(int code, int lastReply, bool endSent, int wire,
                                     const char* logged) {
  if (code != kCertificate && code != kTls && lastReply >= 400 && lastReply <= 499) {
    char text[96];
    std::snprintf(text, sizeof text, "サーバーが一時的に受け付けませんでした（%d）", lastReply);
    return text;
  }
  if (!endSent && wire == QorSocket::WIRE_LOST) return ConnectionLost;
  if (lastReply == 0 && !endSent && (waitsForReply(code) || wire == QorSocket::WIRE_SILENT))
    return "サーバーが応答しませんでした";
  return logged ? logged : "";
}
