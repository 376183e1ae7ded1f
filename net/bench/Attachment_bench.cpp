// A mail with a 50 MB file to a sink server on 127.0.0.1 (in this process:
// it answers every command and throws the data away): QorSmtpSocket reading
// the file in pieces against a bare client writing the same message, built
// beforehand in memory, over a plain socket. The counters say how far the
// process's peak memory (VmHWM) rose above what it was before the first
// mail: streamed, it must not follow the file's size.
#include "Base64Lines.h"
#include "QorSmtpSocket.h"
#include "SmtpAttachment.h"
#include "SmtpMessage.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const size_t FILE_SIZE = 50u * 1024 * 1024;
const char* const FROM = "sender@example.com";
const char* const TO = "receiver@example.org";

// Kilobytes of the process's peak resident memory so far.
long peakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Taken before main, before any mail went: what the process needed to start.
const long START_PEAK = peakKilobytes();

// mkstemp's template, then the file's name; removed when the program ends.
char temporaryName[] = "/tmp/zendrik-bench-attachment-XXXXXX";

void removeFile() { unlink(temporaryName); }

// The file, written in pieces so that making it raises no peak either.
const std::string& filePath() {
  static const std::string path = [] {
    const int fd = mkstemp(temporaryName);
    if (fd >= 0) std::atexit(removeFile);
    std::vector<char> piece(64 * 1024);
    uint32_t seed = 7;
    for (size_t written = 0; fd >= 0 && written < FILE_SIZE; written += piece.size()) {
      for (char& c : piece) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
      }
      if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
    }
    if (fd >= 0) close(fd);
    return std::string(temporaryName);
  }();
  return path;
}

class FileAttachment : public SmtpAttachment {
 public:
  explicit FileAttachment(const std::string& path) : fd(open(path.c_str(), O_RDONLY)) {}
  ~FileAttachment() override {
    if (fd >= 0) close(fd);
  }
  const char* fileName() const override { return "results.zip"; }
  uint64_t size() const override { return FILE_SIZE; }
  int read(unsigned char* buffer, int size) override {
    return static_cast<int>(::read(fd, buffer, static_cast<size_t>(size)));
  }

 private:
  int fd;
};

// Answers SMTP well enough for one mail per connection and discards the
// message; runs until the process ends.
class SinkServer {
 public:
  SinkServer() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();
  }
  int port = 0;

 private:
  void serve() {
    for (;;) {
      const int client = accept(listener, nullptr, nullptr);
      if (client < 0) return;
      converse(client);
      close(client);
    }
  }

  static void reply(int client, const char* text) {
    send(client, text, std::strlen(text), MSG_NOSIGNAL);
  }

  void converse(int client) {
    std::vector<char> buffer(256 * 1024);
    std::string line;
    bool data = false;
    std::string tail;  // the last five bytes of the message so far
    reply(client, "220 sink\r\n");
    for (;;) {
      const ssize_t count = recv(client, buffer.data(), buffer.size(), 0);
      if (count <= 0) return;
      if (data) {
        // The client waits for the reply: the end can only be the last bytes.
        const size_t last = std::min<size_t>(static_cast<size_t>(count), 5);
        tail.append(buffer.data() + count - last, last);
        if (tail.size() > 5) tail.erase(0, tail.size() - 5);
        if (tail == "\r\n.\r\n") {
          data = false;
          reply(client, "250 OK\r\n");
        }
        continue;
      }
      line.append(buffer.data(), static_cast<size_t>(count));
      for (size_t crlf; (crlf = line.find("\r\n")) != std::string::npos;) {
        const std::string command = line.substr(0, 4);
        line.erase(0, crlf + 2);
        if (command == "DATA") {
          data = true;
          tail.clear();
          reply(client, "354 go on\r\n");
        } else if (command == "QUIT") {
          reply(client, "221 bye\r\n");
          return;
        } else {
          reply(client, "250 OK\r\n");
        }
      }
    }
  }

  int listener = -1;
};

SinkServer& sink() {
  static SinkServer server;
  return server;
}

void report(benchmark::State& state, long before) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
  state.counters["peak_MB"] = static_cast<double>(peakKilobytes()) / 1024;
  state.counters["peak_rise_MB"] = static_cast<double>(peakKilobytes() - before) / 1024;
}

void attachmentBrannet(benchmark::State& state) {
  const std::string& path = filePath();
  const long before = START_PEAK;
  for (auto _ : state) {
    FileAttachment file(path);
    SmtpAttachment* files[] = {&file};
    try {
      QorSmtpSocket client("127.0.0.1", sink().port);
      client.open();
      client.setTimeout(30000);
      client.setAttachments(files, 1);
      client.sendMail("", FROM, TO, "results", "attached", "", "");
      client.quit();
    } catch (int code) {
      state.SkipWithError(("delivery failed: " + std::to_string(code)).c_str());
      break;
    }
  }
  report(state, before);
}

// The message QorSmtpSocket sends, whole, with its dot.
std::string wholeMessage() {
  FileAttachment file(filePath());
  SmtpAttachment* files[] = {&file};
  SmtpMessage message(nullptr, "", FROM, TO, "", "results", "attached", files, 1);
  std::string text;
  text.reserve(message.size() + 16);
  for (const std::string& line : message.textLines()) text += line;
  text += message.fileHead(0);
  std::vector<unsigned char> bytes(FILE_SIZE);
  const int count = file.read(bytes.data(), static_cast<int>(bytes.size()));
  Base64Lines::append(bytes.data(), count > 0 ? static_cast<size_t>(count) : 0, text);
  text += message.closing();
  text += "\r\n.\r\n";
  return text;
}

bool expect(int fd, const char* code) {
  char buffer[512];
  const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
  return count >= 3 && std::memcmp(buffer, code, 3) == 0;
}

bool sendAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t sent = send(fd, data, length, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

bool command(int fd, const std::string& line, const char* code) {
  return sendAll(fd, line.data(), line.size()) && expect(fd, code);
}

void attachmentBare(benchmark::State& state) {
  const long before = START_PEAK;
  const std::string message = wholeMessage();
  for (auto _ : state) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(sink().port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    expect(fd, "220") && command(fd, "EHLO example.com\r\n", "250") &&
                    command(fd, std::string("MAIL FROM:<") + FROM + ">\r\n", "250") &&
                    command(fd, std::string("RCPT TO:<") + TO + ">\r\n", "250") &&
                    command(fd, "DATA\r\n", "354") && command(fd, message, "250") &&
                    command(fd, "QUIT\r\n", "221");
    close(fd);
    if (!ok) {
      state.SkipWithError("the bare client's mail failed");
      break;
    }
  }
  report(state, before);
}

}  // namespace

// QorSmtpSocket first: the bare client's message in memory raises the peak.
BENCHMARK(attachmentBrannet)
    ->Name("attachment50MB/QorSmtpSocket")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(attachmentBare)
    ->Name("attachment50MB/bare socket")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
