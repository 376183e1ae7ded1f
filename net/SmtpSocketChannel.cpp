/*
 * Wraps a QorSocket in waits bounded by one deadline: await polls the handle in short slices and
 * checks the cancel flag between them, while receive and send record in fault why a call failed.
 * restart, which the constructor also runs, moves the deadline.
 */
#include "SmtpSocketChannel.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <windows.h>
#else
#include <cerrno>
#include <chrono>
#include <poll.h>
#endif

SmtpSocketChannel::SmtpSocketChannel(const QorSocket& connection, QorSocket::Handle handle,
                                     int timeoutMilliseconds)
    : connection(connection),
      handle(handle),
      timeout(timeoutMilliseconds),
      deadline(0),
      wasCancelled(false),
      fault(QorSocket::WIRE_INTACT) {
  restart();
}

int64_t SmtpSocketChannel::now() {
#if defined(_WIN32)
  return static_cast<int64_t>(GetTickCount64());
#else
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
#endif
}

void SmtpSocketChannel::restart() { deadline = now() + timeout; }

void SmtpSocketChannel::setTimeout(int milliseconds) {
  timeout = milliseconds;
  restart();
}

int SmtpSocketChannel::receive(unsigned char* buffer, int size) {
  if (!await(READ)) {
    // A cancelled wait leaves fault alone; failureCode reports it instead.
    if (!wasCancelled) fault = QorSocket::WIRE_SILENT;
    return -1;
  }
  int count = connection.recvMsg(buffer, size, 0);
  if (count <= 0) fault = QorSocket::WIRE_LOST;
  return count;
}

bool SmtpSocketChannel::send(const unsigned char* data, int length) {
  // A peer that stops reading fills the buffers: the send stalls, and the
  // connection is as good as lost.
  if (!await(WRITE) || connection.sendMsg(data, length, 0) != length) {
    if (!wasCancelled) fault = QorSocket::WIRE_LOST;
    return false;
  }
  return true;
}

int SmtpSocketChannel::failureCode() const {
  return wasCancelled ? int(QorSocket::ERR_CANCELLED) : 0;
}

int SmtpSocketChannel::wireFault() const { return fault; }

bool SmtpSocketChannel::await(Direction direction) {
  // No deadline: the socket's own options rule.
  if (timeout <= 0 && !connection.cancelled()) return true;
  for (;;) {
    if (connection.cancelled()) {
      wasCancelled = true;
      return false;
    }
    // Each wait lasts at most CANCEL_POLL and never past the deadline, so a cancel is seen within
    // one slice.
    int64_t slice = QorSocket::CANCEL_POLL;
    if (timeout > 0) {
      const int64_t left = deadline - now();
      if (left <= 0) return false;
      if (left < slice) slice = left;
    }
#if defined(_WIN32)
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<SOCKET>(handle), &set);
    // Milliseconds split into seconds and microseconds: 1500 gives 1 s and 500000 µs.
    timeval wait = {static_cast<long>(slice / 1000), static_cast<long>(slice % 1000) * 1000};
    int ready = ::select(0, direction == READ ? &set : nullptr, direction == WRITE ? &set : nullptr,
                         nullptr, &wait);
    if (ready == 0) continue;  // the loop head decides whether time is really up
    // Ready, or a handle select cannot watch: the call itself reports.
    return true;
#else
    pollfd entry = {handle, static_cast<short>(direction == READ ? POLLIN : POLLOUT), 0};
    int ready = ::poll(&entry, 1, static_cast<int>(slice));
    // A poll interrupted by a signal waits again; any other error returns true so that the recv or
    // send call reports it.
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    return true;
#endif
  }
}
