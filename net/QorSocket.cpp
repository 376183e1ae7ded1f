#include "QorSocket.h"

#include <cstring>

#if defined(_WIN32)
#include <winsock2.h>
#include <windows.h>
static_assert(sizeof(WSADATA) <= 400, "startup record too small for WSADATA");
#else
#include <cerrno>
#include <chrono>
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

int64_t nowMilliseconds() {
#if defined(_WIN32)
  return static_cast<int64_t>(GetTickCount64());
#else
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
#endif
}

// How long the next slice of a wait may last: never past the deadline (0:
// none) and never longer than the cancel flag may go unread. -1: time is up.
int nextSlice(int64_t deadline) {
  if (deadline == 0) return QorSocket::CANCEL_POLL;
  const int64_t left = deadline - nowMilliseconds();
  if (left <= 0) return -1;
  const int64_t poll = QorSocket::CANCEL_POLL;
  return static_cast<int>(left < poll ? left : poll);
}

#if defined(_WIN32)
// gethostbyname cannot be interrupted: it runs on a thread of its own, and a
// caller that gives up (time-out, cancel) leaves it to finish alone. The
// last of the two to let go frees the lookup.
struct Lookup {
  volatile LONG holders;
  HANDLE done;
  char* host;
  bool found;
  unsigned char address[4];
};

void release(Lookup* lookup) {
  if (InterlockedDecrement(&lookup->holders) != 0) return;
  CloseHandle(lookup->done);
  delete[] lookup->host;
  delete lookup;
}

bool resolveNow(const char* host, unsigned char (&address)[4]) {
  hostent* entry = gethostbyname(host);
  if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_addr_list[0] == nullptr)
    return false;
  std::memcpy(address, entry->h_addr_list[0], 4);
  return true;
}

DWORD WINAPI lookupThread(void* parameter) {
  Lookup* lookup = static_cast<Lookup*>(parameter);
  // Its own use of the network stack: the socket that asked may be gone.
  WSADATA data;
  const bool started = WSAStartup(MAKEWORD(2, 0), &data) == 0;
  lookup->found = started && resolveNow(lookup->host, lookup->address);
  if (started) WSACleanup();
  SetEvent(lookup->done);
  release(lookup);
  return 0;
}
#endif

// ERR_RESOLVE or ERR_CANCELLED when it throws.
void resolve(const QorSocket& socket, const char* host, int64_t deadline,
             unsigned char (&address)[4]) {
  if (socket.cancelled()) throw int(QorSocket::ERR_CANCELLED);
#if defined(_WIN32)
  // A dotted address needs no lookup at all.
  const unsigned long dotted = inet_addr(host);
  if (dotted != INADDR_NONE || std::strcmp(host, "255.255.255.255") == 0) {
    std::memcpy(address, &dotted, 4);
    return;
  }
  Lookup* lookup = new Lookup();
  lookup->holders = 2;
  lookup->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const size_t length = std::strlen(host);
  lookup->host = new char[length + 1];
  std::memcpy(lookup->host, host, length + 1);
  HANDLE thread =
      lookup->done ? CreateThread(nullptr, 64 * 1024, lookupThread, lookup, 0, nullptr) : nullptr;
  if (thread == nullptr) {
    // No thread to spare: look up here, uninterrupted.
    if (lookup->done) CloseHandle(lookup->done);
    delete[] lookup->host;
    delete lookup;
    if (!resolveNow(host, address)) throw int(QorSocket::ERR_RESOLVE);
    return;
  }
  CloseHandle(thread);
  for (;;) {
    const int slice = nextSlice(deadline);
    if (slice >= 0 &&
        WaitForSingleObject(lookup->done, static_cast<DWORD>(slice)) == WAIT_OBJECT_0) {
      const bool found = lookup->found;
      std::memcpy(address, lookup->address, 4);
      release(lookup);
      if (!found) throw int(QorSocket::ERR_RESOLVE);
      return;
    }
    if (socket.cancelled() || slice < 0) {
      release(lookup);
      throw int(socket.cancelled() ? QorSocket::ERR_CANCELLED : QorSocket::ERR_RESOLVE);
    }
  }
#else
  (void)deadline;
  hostent* entry = gethostbyname(host);
  if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_addr_list[0] == nullptr)
    throw int(QorSocket::ERR_RESOLVE);
  std::memcpy(address, entry->h_addr_list[0], 4);
#endif
}

// A host that drops packets would hold a blocking connect for the system's
// own limit (about 21 s on Windows, minutes elsewhere): connect without
// blocking and wait for the outcome ourselves, slice by slice, so that the
// cancel flag is read. 0 when connected, else the code to throw.
int connectWithin(const QorSocket& socket, QorSocket::Handle handle, const sockaddr_in& address,
                  int64_t deadline, bool bounded) {
  const sockaddr* target = reinterpret_cast<const sockaddr*>(&address);
  if (!bounded) return ::connect(handle, target, sizeof address) == 0 ? 0 : QorSocket::ERR_CONNECT;
#if defined(_WIN32)
  u_long nonBlocking = 1;
  if (ioctlsocket(handle, FIONBIO, &nonBlocking) != 0)
    return ::connect(handle, target, sizeof address) == 0 ? 0 : QorSocket::ERR_CONNECT;
  int result = ::connect(handle, target, sizeof address) == 0 ? 0 : QorSocket::ERR_CONNECT;
  if (result != 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
    for (;;) {
      if (socket.cancelled()) {
        result = QorSocket::ERR_CANCELLED;
        break;
      }
      const int slice = nextSlice(deadline);
      if (slice < 0) break;
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(handle, &writable);
      FD_SET(handle, &failed);
      timeval wait = {slice / 1000, (slice % 1000) * 1000};
      const int ready = ::select(0, nullptr, &writable, &failed, &wait);
      if (ready == 0) continue;
      // A failed connect shows in the exception set, not as writable.
      if (ready > 0 && FD_ISSET(handle, &writable) && !FD_ISSET(handle, &failed)) result = 0;
      break;
    }
  }
  u_long blocking = 0;
  ioctlsocket(handle, FIONBIO, &blocking);
  return result;
#else
  int flags = fcntl(handle, F_GETFL);
  if (flags < 0 || fcntl(handle, F_SETFL, flags | O_NONBLOCK) != 0)
    return ::connect(handle, target, sizeof address) == 0 ? 0 : QorSocket::ERR_CONNECT;
  int result = ::connect(handle, target, sizeof address) == 0 ? 0 : QorSocket::ERR_CONNECT;
  if (result != 0 && errno == EINPROGRESS) {
    for (;;) {
      if (socket.cancelled()) {
        result = QorSocket::ERR_CANCELLED;
        break;
      }
      const int slice = nextSlice(deadline);
      if (slice < 0) break;
      pollfd entry = {handle, POLLOUT, 0};
      const int ready = ::poll(&entry, 1, slice);
      if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
      int error = 0;
      socklen_t size = sizeof error;
      if (ready == 1 && getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
        result = 0;
      break;
    }
  }
  fcntl(handle, F_SETFL, flags);
  return result;
#endif
}

}  // namespace

QorSocket::QorSocket(const char* host, int port)
    : socketHandle(NOT_OPENED), port(port), host(nullptr), cancelFlag(nullptr) {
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
  const bool bounded = milliseconds > 0 || cancelFlag != nullptr;
  const int64_t deadline = milliseconds > 0 ? nowMilliseconds() + milliseconds : 0;
  unsigned char resolved[4];
  resolve(*this, host, deadline, resolved);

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
  std::memcpy(&address.sin_addr, resolved, 4);
  static_assert(sizeof address == 16, "IPv4 socket address is 16 bytes");
  const int failure = connectWithin(*this, socketHandle, address, deadline, bounded);
  if (failure != 0) throw int(failure);
}

void QorSocket::setCancelFlag(const volatile int32_t* flag) { cancelFlag = flag; }

bool QorSocket::cancelled() const {
  return cancelFlag != nullptr && __atomic_load_n(cancelFlag, __ATOMIC_ACQUIRE) != 0;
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
