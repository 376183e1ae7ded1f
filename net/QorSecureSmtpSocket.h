#pragma once
#include "QorSmtpSocket.h"

// QorSmtpSocket with transport security and authentication, for servers
// that require them (submission on 587 with STARTTLS, 465 with TLS from the
// first byte). TLS is Windows' own Schannel; the certificate is always
// checked against the machine's trusted roots and the host name given to
// the constructor. The native (non-Windows) build has no TLS: there a
// security other than SECURITY_NONE fails with ERR_TLS before anything is
// sent, and tlsAvailable() says so.
//
// The order of calls is QorSmtpSocket's: construct, setMailer, setSecurity,
// setCredentials, setTimeout, open, setTimeout, sendMail, setTimeout, quit.
// Beyond QorSmtpSocket's codes sendMail throws ERR_TLS, ERR_CERTIFICATE,
// ERR_STARTTLS and ERR_AUTH. After a failure of the security itself nothing
// more is sent on the connection, not even QUIT.
class BRANNET_API QorSecureSmtpSocket : public QorSmtpSocket {
 public:
  enum Security {
    SECURITY_NONE = 0,      // plain SMTP, as QorSmtpSocket
    SECURITY_STARTTLS = 1,  // EHLO, STARTTLS, handshake, EHLO again
    SECURITY_TLS = 2        // handshake right after connecting
  };

  QorSecureSmtpSocket(const char* host, int port);
  virtual ~QorSecureSmtpSocket();
  QorSecureSmtpSocket(const QorSecureSmtpSocket&) = delete;
  QorSecureSmtpSocket& operator=(const QorSecureSmtpSocket&) = delete;

  void setSecurity(int security);
  int getSecurity() const;
  static bool tlsAvailable();

  // A user name and password for AUTH (PLAIN when offered, else LOGIN)
  // after the last EHLO; an empty or null user means no authentication.
  // Kept only until the end of the next sendMail, then wiped.
  void setCredentials(const char* user, const char* password);

  // As QorSmtpSocket::sendMail; the files set with setAttachments go
  // inside TLS as any other part of the message.
  void sendMail(const char* fromName, const char* fromAddress, const char* to, const char* subject,
                const char* body, const char* cc, const char* bcc);
  // QUIT inside TLS and the TLS close; nothing when the security failed.
  void quit();

  // An OAuth2 access token for AUTH XOAUTH2 as user, in place of the
  // password: only a server that offers XOAUTH2 gets it (else ERR_AUTH
  // before any secret is sent). Kept, like the credentials, only until the
  // end of the next sendMail; null or empty means none.
  void setBearerToken(const char* user, const char* token);

  // After sendMail: the server's certificate was accepted although whether
  // it is revoked could not be learnt (the revocation server was unreachable
  // or did not answer within the time-out). A revoked certificate fails
  // with ERR_CERTIFICATE.
  bool revocationUnchecked() const;

  // After sendMail: whether TLS was set up in its dialogue, so that a TLS
  // failure tells a refused handshake from a connection broken later.
  bool tlsEstablished() const;

 private:
  class Session;
  void forgetCredentials();

  int32_t security;
  char* user;
  char* password;
  Session* session;
  char* bearerToken;
};
