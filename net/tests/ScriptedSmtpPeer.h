#pragma once
// A loopback SMTP peer for tests: listens on 127.0.0.1, accepts one client,
// plays a script of replies and records every byte the client sends.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <winsock2.h>
#include <windows.h>
#else
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

class ScriptedSmtpPeer {
 public:
  // One reply: the chunks are sent apart, with a pause between them, so
  // the client receives them one by one.
  typedef std::vector<std::string> Reply;

  enum Behaviour {
    PLAY,           // play the replies, then read until the client closes
    CLOSE_AT_ONCE,  // accept and close
    CLOSE_AFTER,    // play the replies, then close; an empty last reply
                    // closes when the command it would answer arrives
    FLOOD,          // play the replies, then send the flood text again
                    // and again until the client goes (or FLOOD_LIMIT_MS)
    RESET_AFTER,    // as CLOSE_AFTER, but the connection is reset (RST)
    STALL,          // play the replies, then read nothing for STALL_MS,
                    // then as PLAY
    SLOW_READER,    // as PLAY, but behind a 354 read SLOW_READ_BYTES at a
                    // time with SLOW_PAUSE_MS between, through a small
                    // receive buffer: a slow line that keeps moving
  };

  // A hostile peer's endless tail: `text` repeated; with a pause, one byte
  // at a time with the pause between bytes.
  struct Flood {
    std::string text;
    int pauseMs;
  };

  // replies[0] is the greeting; every later reply answers one command
  // line, or, behind a 354 reply, the whole message up to its final dot.
  // Ports are tried from firstPort on, up to lastPort.
  ScriptedSmtpPeer(std::vector<Reply> replies, int firstPort, int lastPort,
                   Behaviour behaviour = PLAY, Flood flood = Flood())
      : replies(std::move(replies)), behaviour(behaviour), flood(std::move(flood)) {
#if defined(_WIN32)
    WSADATA data;
    WSAStartup(MAKEWORD(2, 0), &data);
#endif
    for (port = firstPort; port <= lastPort; ++port) {
      listener = ::socket(AF_INET, SOCK_STREAM, 0);
#if !defined(_WIN32)
      int on = 1;
      setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
      if (behaviour == SLOW_READER) {
        // Set before listen: the accepted connection inherits it.
        int size = 16 * 1024;
        setsockopt(listener, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size),
                   sizeof size);
      }
      sockaddr_in address;
      std::memset(&address, 0, sizeof address);
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<unsigned short>(port));
      address.sin_addr.s_addr = htonl(0x7f000001);
      if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(listener, 1) == 0)
        break;
      closeSocket(listener);
    }
    if (port > lastPort) {
      port = 0;
      return;
    }
#if defined(_WIN32)
    thread = CreateThread(nullptr, 0, &ScriptedSmtpPeer::threadMain, this, 0, nullptr);
#else
    thread = std::thread([this] { run(); });
#endif
  }

  ~ScriptedSmtpPeer() { join(); }

  int getPort() const { return port; }

  // Waits until the peer is done (client gone or its patience over) and
  // returns all the client sent.
  std::string received() {
    join();
    return record;
  }

  // Whether the client closed the connection (rather than the peer giving up).
  bool sawClientClose() {
    join();
    return clientClosed;
  }

 private:
#if defined(_WIN32)
  typedef SOCKET Socket;
  static void closeSocket(Socket s) { ::closesocket(s); }
  static void pause(int ms) { Sleep(ms); }
  static DWORD WINAPI threadMain(void* self) {
    static_cast<ScriptedSmtpPeer*>(self)->run();
    return 0;
  }
  void join() {
    if (thread != nullptr) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
      thread = nullptr;
    }
  }
  HANDLE thread = nullptr;
#else
  typedef int Socket;
  static void closeSocket(Socket s) { ::close(s); }
  static void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void join() {
    if (thread.joinable()) thread.join();
  }
  std::thread thread;
#endif

 public:
  // Monotonic milliseconds.
  static long long ticks() {
#if defined(_WIN32)
    return static_cast<long long>(GetTickCount64());
#else
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
  }

 private:
  static const int PATIENCE_MS = 10000;
  static const int STALL_MS = 4000;
  static const int FLOOD_LIMIT_MS = 60000;
  static const int SLOW_READ_BYTES = 4096;
  static const int SLOW_PAUSE_MS = 5;

  // A client that has gone must show as a failed send, not as SIGPIPE.
  static int sendBytes(Socket client, const char* data, size_t length) {
#if defined(_WIN32)
    return ::send(client, data, static_cast<int>(length), 0);
#else
    return static_cast<int>(::send(client, data, length, MSG_NOSIGNAL));
#endif
  }

  void sendFlood(Socket client) {
    if (flood.text.empty()) return;
    long long start = ticks();
    for (size_t i = 0;; ++i) {
      if (ticks() - start > FLOOD_LIMIT_MS) return;
      bool sent;
      if (flood.pauseMs > 0) {
        sent = sendBytes(client, &flood.text[i % flood.text.size()], 1) == 1;
        pause(flood.pauseMs);
      } else {
        sent = sendBytes(client, flood.text.data(), flood.text.size()) > 0;
      }
      if (!sent) return;
    }
  }

  void run() {
    Socket client = acceptClient();
    closeSocket(listener);
    if (client == static_cast<Socket>(-1)) return;
    if (behaviour == CLOSE_AT_ONCE) {
      closeSocket(client);
      return;
    }
    int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    size_t consumed = 0;
    bool inData = false;
    for (size_t i = 0; i < replies.size(); ++i) {
      if (i > 0 && !awaitCommand(client, consumed, inData)) break;
      for (size_t c = 0; c < replies[i].size(); ++c) {
        if (c > 0) pause(30);
        sendBytes(client, replies[i][c].data(), replies[i][c].size());
      }
      inData = !replies[i].empty() && replies[i][0].compare(0, 3, "354") == 0;
    }
    if (behaviour == RESET_AFTER) {
      // Not at once: the reset would fail the client's connect instead.
      if (replies.empty()) pause(200);
      linger abort = {1, 0};
      setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
                 sizeof abort);
      closeSocket(client);
      return;
    }
    if (behaviour == STALL) pause(STALL_MS);
    if (behaviour == FLOOD) sendFlood(client);
    if (behaviour != CLOSE_AFTER) {
      while (receiveSome(client)) {
      }
    }
    closeSocket(client);
  }

  Socket acceptClient() {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(listener, &set);
    timeval wait = {PATIENCE_MS / 1000, 0};
    if (::select(static_cast<int>(listener) + 1, &set, nullptr, nullptr, &wait) != 1)
      return static_cast<Socket>(-1);
    return ::accept(listener, nullptr, nullptr);
  }

  bool receiveSome(Socket client, int most = 4096) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(client, &set);
    timeval wait = {PATIENCE_MS / 1000, 0};
    if (::select(static_cast<int>(client) + 1, &set, nullptr, nullptr, &wait) != 1) return false;
    char buffer[4096];
    int n = static_cast<int>(::recv(client, buffer, most < 4096 ? most : 4096, 0));
    if (n <= 0) {
      clientClosed = true;
      return false;
    }
    record.append(buffer, n);
    return true;
  }

  bool awaitCommand(Socket client, size_t& consumed, bool inData) {
    for (;;) {
      size_t end;
      if (inData) {
        size_t from = consumed >= 2 ? consumed - 2 : 0;
        end = record.find("\r\n.\r\n", from);
        if (end != std::string::npos) end += 5;
      } else {
        end = record.find("\r\n", consumed);
        if (end != std::string::npos) end += 2;
      }
      if (end != std::string::npos) {
        consumed = end;
        return true;
      }
      if (inData && behaviour == SLOW_READER) {
        pause(SLOW_PAUSE_MS);
        if (!receiveSome(client, SLOW_READ_BYTES)) return false;
      } else if (!receiveSome(client)) {
        return false;
      }
    }
  }

  std::vector<Reply> replies;
  Behaviour behaviour;
  Flood flood;
  int port = 0;
  Socket listener;
  std::string record;
  bool clientClosed = false;
};
