#pragma once
#include "brannet.h"

#include <cstdint>

// One IPv4 TCP client connection. Failures are thrown as small int codes;
// the constructor's failure is thrown as the enumeration type itself, so
// catch it with `catch (decltype(QorSocket::ERR_STARTUP))` or `catch (...)`.
class BRANNET_API QorSocket {
 public:
  enum {
    ERR_STARTUP = 1,     // network stack could not be started (constructor)
    ERR_RESOLVE = 2,     // host name not resolved (open)
    ERR_SOCKET = 3,      // no socket created (open)
    ERR_CONNECT = 4,     // connection refused or failed (open)
    ERR_GREETING = 5,    // no 220 greeting (sendMail)
    ERR_EHLO = 11,       // EHLO refused
    ERR_MAIL_FROM = 12,  // MAIL FROM refused
    ERR_RCPT_TO = 13,    // RCPT TO refused
    ERR_DATA = 14,       // DATA refused
    ERR_MESSAGE = 15,    // message not accepted at the end of DATA
    // QorSecureSmtpSocket only:
    ERR_TLS = 16,          // TLS handshake failed, or the connection broke inside TLS
    ERR_CERTIFICATE = 17,  // server certificate not trusted or not for this host
    ERR_STARTTLS = 18,     // STARTTLS not offered or refused
    ERR_AUTH = 19,         // authentication refused, or no mechanism we support
    ERR_CANCELLED = 20,    // cut short through the cancel flag (any step, open included)
    // 21 and 22 are the program's own (its sign-in).
    ERR_TOO_LARGE = 23,  // the message is above the server's SIZE limit (before MAIL FROM)
    ERR_ATTACHMENT = 24  // an attachment could not be read (no final dot went out)
  };

  // How a failed step of the dialogue failed on the wire, beside its code
  // (QorSmtpSocket::wireFailure): a step whose reply never came was not
  // refused, whatever its code says.
  enum {
    WIRE_INTACT = 0,  // not on the wire: a reply came, or the step never began
    WIRE_SILENT = 1,  // no reply within the time-out
    WIRE_LOST = 2     // the peer closed or reset the connection, or a send failed or stalled
  };

#if defined(_WIN32)
  typedef uint32_t Handle;
#else
  typedef int Handle;
#endif
  // Handle value of a socket that is not open (0 is a valid descriptor on POSIX).
  // (An enumerator, not a static member: nothing to import from the DLL.)
#if defined(_WIN32)
  enum : Handle { NOT_OPENED = 0 };
#else
  enum : Handle { NOT_OPENED = -1 };
#endif

  QorSocket(const char* host, int port);
  ~QorSocket();
  QorSocket(const QorSocket&) = delete;
  QorSocket& operator=(const QorSocket&) = delete;

  // How long open waits for a peer that does not answer at all.
  enum { DEFAULT_CONNECT_TIMEOUT = 10000 };

  // Resolves the host and connects within DEFAULT_CONNECT_TIMEOUT;
  // throws ERR_RESOLVE, ERR_SOCKET or ERR_CONNECT as int.
  void open();
  void close();

  virtual int sendMsg(const unsigned char* data, int length, int flags) const;
  virtual int sendStr(const char* text) const;
  virtual int recvMsg(unsigned char* buffer, int size, int flags) const;

  // open, with the name lookup and the connect together bounded by the
  // given milliseconds (<= 0: only the system's own limits); a lookup still
  // running then throws ERR_RESOLVE, a connect still pending ERR_CONNECT.
  void openWithin(int milliseconds);

  // A flag another thread may set to non-zero: every wait of this socket
  // (lookup, connect, send, receive) looks at it at least every
  // CANCEL_POLL milliseconds and then ends the step with ERR_CANCELLED.
  // Null (the default): nothing cuts the socket short.
  enum { CANCEL_POLL = 100 };
  void setCancelFlag(const volatile int32_t* flag);
  bool cancelled() const;

 protected:
  Handle socketHandle;
  int32_t port;
  char* host;
#if defined(_WIN32)
  // The WSADATA filled by WSAStartup; kept opaque so that this header
  // does not pull winsock2.h into callers that include windows.h first.
  alignas(4) unsigned char startupRecord[400];
#endif
  const volatile int32_t* cancelFlag;
};
