#include "QorSecureSmtpSocket.h"

#include "SmtpAuthentication.h"
#include "SmtpDialogue.h"
#include "SmtpMessage.h"
#include "SmtpSocketChannel.h"
#include "XOAuth2Login.h"

#if defined(_WIN32)
#include "SchannelChannel.h"
#endif

#include <cstring>
#include <string>
#include <vector>

namespace {

char* copySecret(const char* text) {
  if (text == nullptr) return nullptr;
  size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

void deleteSecret(char*& secret) {
  SmtpAuthentication::wipe(secret);
  delete[] secret;
  secret = nullptr;
}

// Sends a line that holds a secret and wipes it, also when the step fails.
void secretCommand(SmtpDialogue& dialogue, std::string& line, int expected) {
  try {
    dialogue.command(line, expected, QorSocket::ERR_AUTH);
  } catch (...) {
    SmtpAuthentication::wipe(line);
    throw;
  }
  SmtpAuthentication::wipe(line);
}

void authenticate(SmtpDialogue& dialogue, const std::vector<std::string>& ehloLines,
                  const char* user, const char* password) {
  const char* secret = password != nullptr ? password : "";
  switch (SmtpAuthentication::choose(ehloLines)) {
    case SmtpAuthentication::PLAIN: {
      std::string line = SmtpAuthentication::plainLine(user, secret);
      secretCommand(dialogue, line, 235);
      return;
    }
    case SmtpAuthentication::LOGIN: {
      dialogue.command("AUTH LOGIN\r\n", 334, QorSocket::ERR_AUTH);
      std::string line = SmtpAuthentication::secretLine("", user, std::strlen(user));
      secretCommand(dialogue, line, 334);
      line = SmtpAuthentication::secretLine("", secret, std::strlen(secret));
      secretCommand(dialogue, line, 235);
      return;
    }
    case SmtpAuthentication::NONE: break;
  }
  throw int(QorSocket::ERR_AUTH);
}

}  // namespace

// One connection's state between sendMail and quit.
class QorSecureSmtpSocket::Session {
 public:
  Session(const QorSocket& connection, QorSocket::Handle handle, int timeout)
      : socket(connection, handle, timeout),
#if defined(_WIN32)
        tls(socket),
#endif
        dialogue(socket),
        secure(false),
        mayTalk(true) {
  }

  // Handshake and certificate check; from here on the dialogue is inside TLS.
  void startTls(const char* host) {
    mayTalk = false;
#if defined(_WIN32)
    socket.restart();
    try {
      tls.handshake(host);
    } catch (int) {
      // A handshake the network cut short was not refused.
      dialogue.noteWire(tls);
      throw;
    }
    dialogue.useChannel(tls);
    secure = true;
    mayTalk = true;
#else
    (void)host;
    throw int(QorSocket::ERR_TLS);
#endif
  }

  void close() {
#if defined(_WIN32)
    if (secure) tls.shutdown();
#endif
  }

  bool revocationUnchecked() const {
#if defined(_WIN32)
    return secure && tls.revocationUnchecked();
#else
    return false;
#endif
  }

  SmtpSocketChannel socket;
#if defined(_WIN32)
  SchannelChannel tls;
#endif
  SmtpDialogue dialogue;
  bool secure;
  bool mayTalk;  // false once the security failed: nothing more goes out
};

QorSecureSmtpSocket::QorSecureSmtpSocket(const char* host, int port)
    : QorSmtpSocket(host, port),
      security(SECURITY_NONE),
      user(nullptr),
      password(nullptr),
      session(nullptr),
      bearerToken(nullptr) {}

QorSecureSmtpSocket::~QorSecureSmtpSocket() {
  delete session;
  forgetCredentials();
}

void QorSecureSmtpSocket::setSecurity(int value) { security = value; }

int QorSecureSmtpSocket::getSecurity() const { return security; }

bool QorSecureSmtpSocket::tlsAvailable() {
#if defined(_WIN32)
  return true;
#else
  return false;
#endif
}

void QorSecureSmtpSocket::setCredentials(const char* newUser, const char* newPassword) {
  forgetCredentials();
  user = copySecret(newUser);
  password = copySecret(newPassword);
}

void QorSecureSmtpSocket::forgetCredentials() {
  deleteSecret(user);
  deleteSecret(password);
  deleteSecret(bearerToken);
}

void QorSecureSmtpSocket::setBearerToken(const char* newUser, const char* token) {
  forgetCredentials();
  user = copySecret(newUser);
  bearerToken = copySecret(token);
}

void QorSecureSmtpSocket::sendMail(const char* fromName, const char* fromAddress, const char* to,
                                   const char* subject, const char* body, const char* cc,
                                   const char* bcc) {
  // The credentials and the files serve this one dialogue, however it ends.
  struct Forget {
    QorSecureSmtpSocket& self;
    ~Forget() {
      self.forgetCredentials();
      self.forgetAttachments();
    }
  } forget{*this};
  lastMessageSize = 0;

  delete session;
  session = nullptr;
  session = new Session(*this, socketHandle, getTimeout());
  SmtpDialogue& dialogue = session->dialogue;
  dialogue.track(&lastReply, &endSent, &wire, beforeEnd, beforeEndContext);

  if (security != SECURITY_NONE && !tlsAvailable()) {
    session->mayTalk = false;
    throw int(ERR_TLS);
  }
  if (security == SECURITY_TLS) session->startTls(host);

  dialogue.expect(220, ERR_GREETING);
  std::vector<std::string> extensions;
  dialogue.ehlo(fromAddress, extensions);

  if (security == SECURITY_STARTTLS) {
    // Refused or not offered: the attempt ends here, nothing goes out
    // in clear that was meant for a secure connection.
    if (!SmtpAuthentication::offers(extensions, "STARTTLS")) {
      session->mayTalk = false;
      throw int(ERR_STARTTLS);
    }
    try {
      dialogue.command("STARTTLS\r\n", 220, ERR_STARTTLS);
    } catch (int) {
      session->mayTalk = false;
      throw;
    }
    session->startTls(host);
    // What the server offered before TLS may have been changed in transit.
    dialogue.ehlo(fromAddress, extensions);
  }

  // A message the server would refuse for its size needs no login.
  SmtpMessage message = composeMail(extensions, fromName, fromAddress, to, subject, body, cc);

  if (user != nullptr && user[0] != '\0' && bearerToken != nullptr && bearerToken[0] != '\0')
    XOAuth2Login::authenticate(dialogue, extensions, user, bearerToken);
  else if (user != nullptr && user[0] != '\0')
    authenticate(dialogue, extensions, user, password);

  try {
    deliverMail(dialogue, message, fromAddress, to, cc, bcc);
  } catch (int code) {
    // The connection is closed: no QUIT, no TLS close.
    if (code == ERR_ATTACHMENT) session->mayTalk = false;
    throw;
  }
}

void QorSecureSmtpSocket::quit() {
  if (session == nullptr) {
    if (security == SECURITY_NONE) QorSmtpSocket::quit();
    return;
  }
  if (!session->mayTalk) return;
  // What QUIT meets is not the mail's.
  session->dialogue.track(nullptr, nullptr, nullptr, nullptr, nullptr);
  session->socket.setTimeout(getTimeout());
  try {
    session->dialogue.sendLine("QUIT\r\n", 0);
    session->dialogue.readReply();
  } catch (int) {
    // A server that has gone needs no QUIT.
  }
  session->close();
}

bool QorSecureSmtpSocket::revocationUnchecked() const {
  return session != nullptr && session->revocationUnchecked();
}

bool QorSecureSmtpSocket::tlsEstablished() const { return session != nullptr && session->secure; }
