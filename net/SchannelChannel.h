#pragma once
// TLS for the SMTP dialogue with Windows' own Schannel (SSPI), so the
// program ships no TLS library and follows the system's protocol and cipher
// policy. Windows only.
#include "SmtpChannel.h"
#include "SmtpSocketChannel.h"
#include "TlsRecordBuffer.h"

#include <string>

#define SECURITY_WIN32
#include <windows.h>
#include <security.h>
#include <schannel.h>

class SchannelChannel : public SmtpChannel {
 public:
  // Encrypted bytes go through `socket`, within its deadline.
  explicit SchannelChannel(SmtpSocketChannel& socket);
  ~SchannelChannel();
  SchannelChannel(const SchannelChannel&) = delete;
  SchannelChannel& operator=(const SchannelChannel&) = delete;

  // Handshake, then the server's certificate checked by us against the
  // machine's trusted roots and the host name. Throws int ERR_TLS or
  // ERR_CERTIFICATE; on a throw nothing more may be sent.
  void handshake(const char* host);
  bool established() const;
  // After a handshake: the certificate was trusted although its revocation
  // could not be checked (the revocation server was unreachable or silent).
  bool revocationUnchecked() const;

  int receive(unsigned char* buffer, int size) override;
  bool send(const unsigned char* data, int length) override;
  int failureCode() const override;
  // The socket's, unless the handshake was refused: an alert of ours that
  // no longer got out does not make a refusal a lost connection.
  int wireFault() const override;

  // Sends close_notify; the connection stays open for the caller to close.
  void shutdown();

 private:
  bool receiveRaw();
  bool sendRaw(const void* data, unsigned long length);
  bool sendToken(SecBuffer& token);
  bool decryptOne();
  bool afterRenegotiate(const unsigned char* extra, unsigned long extraLength);
  void checkCertificate(const char* host);
  void fail();

  SmtpSocketChannel& socket;
  std::string host;
  CredHandle credentials;
  CtxtHandle context;
  bool haveCredentials;
  bool haveContext;
  bool ready;
  bool broken;
  bool refused;
  bool revocationUnknown;
  SecPkgContext_StreamSizes sizes;
  TlsRecordBuffer incoming;
  std::string plain;  // decrypted, not yet handed out
  size_t plainOffset;
  std::string outgoing;  // one encrypted record being built
};
