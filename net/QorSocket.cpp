#include "QorSocket.h"

#include <cstring>

#if defined(_WIN32)
#include <winsock2.h>
static_assert(sizeof(WSADATA) <= 400, "startup record too small for WSADATA");
#else
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
const QorSocket::Handle INVALID_HANDLE = static_cast<QorSocket::Handle>(INVALID_SOCKET);
void closeHandle(QorSocket::Handle handle) { ::closesocket(handle); }
#else
const QorSocket::Handle INVALID_HANDLE = -1;
void closeHandle(QorSocket::Handle handle) { ::close(handle); }
#endif

// A host that drops packets would hold a blocking connect for the system's
// own limit (about 21 s on Windows, minutes elsewhere): connect without
// blocking and wait for the outcome ourselves.
bool connectWithin(QorSocket::Handle handle, const sockaddr_in& address, int milliseconds) {
  const sockaddr* target = reinterpret_cast<const sockaddr*>(&address);
  if (milliseconds <= 0) return ::connect(handle, target, sizeof address) == 0;
#if defined(_WIN32)
  u_long nonBlocking = 1;
  if (ioctlsocket(handle, FIONBIO, &nonBlocking) != 0)
    return ::connect(handle, target, sizeof address) == 0;
  bool connected = ::connect(handle, target, sizeof address) == 0;
  if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(handle, &writable);
    FD_SET(handle, &failed);
    timeval wait = {milliseconds / 1000, (milliseconds % 1000) * 1000};
    // A failed connect shows in the exception set, not as writable.
    connected = ::select(0, nullptr, &writable, &failed, &wait) > 0 &&
                FD_ISSET(handle, &writable) && !FD_ISSET(handle, &failed);
  }
  u_long blocking = 0;
  ioctlsocket(handle, FIONBIO, &blocking);
  return connected;
#else
  int flags = fcntl(handle, F_GETFL);
  if (flags < 0 || fcntl(handle, F_SETFL, flags | O_NONBLOCK) != 0)
    return ::connect(handle, target, sizeof address) == 0;
  bool connected = ::connect(handle, target, sizeof address) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd entry = {handle, POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&entry, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t size = sizeof error;
    connected =
        ready == 1 && getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  fcntl(handle, F_SETFL, flags);
  return connected;
#endif
}

}  // namespace

QorSocket::QorSocket(const char* host, int port)
    : socketHandle(NOT_OPENED), port(port), host(nullptr) {
  size_t length = std::strlen(host);
  this->host = new char[length + 1];
  std::memcpy(this->host, host, length + 1);
#if defined(_WIN32)
  if (WSAStartup(MAKEWORD(2, 0), reinterpret_cast<WSADATA*>(startupRecord)) != 0) {
    delete[] this->host;
    throw ERR_STARTUP;  // the enumeration type, not int
  }
#endif
}

QorSocket::~QorSocket() {
  // Also a socket whose connect failed: WSACleanup closes it only when
  // this is the last user of the network stack.
  close();
  delete[] host;
#if defined(_WIN32)
  WSACleanup();
#endif
}

void QorSocket::open() { openWithin(DEFAULT_CONNECT_TIMEOUT); }

void QorSocket::openWithin(int milliseconds) {
  close();
  hostent* entry = gethostbyname(host);
  if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_addr_list[0] == nullptr)
    throw int(ERR_RESOLVE);

#if defined(_WIN32)
  socketHandle = static_cast<Handle>(::socket(AF_INET, SOCK_STREAM, 0));
#else
  socketHandle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#endif
  if (socketHandle == INVALID_HANDLE) throw int(ERR_SOCKET);

  // The dialogue writes many short lines before each reply; without this
  // Nagle holds the last one until the peer's delayed ACK.
  int noDelay = 1;
  setsockopt(socketHandle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
             sizeof noDelay);

  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(port & 0xffff));
  std::memcpy(&address.sin_addr, entry->h_addr_list[0], 4);
  static_assert(sizeof address == 16, "IPv4 socket address is 16 bytes");
  if (!connectWithin(socketHandle, address, milliseconds)) throw int(ERR_CONNECT);
}

void QorSocket::close() {
  // Forgetting the handle keeps a second close (the destructor) from
  // hitting a handle the system has since given to someone else.
  if (socketHandle != NOT_OPENED && socketHandle != INVALID_HANDLE) closeHandle(socketHandle);
  socketHandle = NOT_OPENED;
}

int QorSocket::sendMsg(const unsigned char* data, int length, int flags) const {
#if defined(_WIN32)
  return ::send(socketHandle, reinterpret_cast<const char*>(data), length, flags);
#else
  // A peer that has gone must show as an error, not as SIGPIPE.
  return static_cast<int>(::send(socketHandle, data, length, flags | MSG_NOSIGNAL));
#endif
}

int QorSocket::sendStr(const char* text) const {
  return sendMsg(reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)),
                 0);
}

int QorSocket::recvMsg(unsigned char* buffer, int size, int flags) const {
#if defined(_WIN32)
  return ::recv(socketHandle, reinterpret_cast<char*>(buffer), size, flags);
#else
  return static_cast<int>(::recv(socketHandle, buffer, size, flags));
#endif
}
