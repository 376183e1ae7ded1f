// One mail of about 2 KB to a loopback SMTP server (scripts/smtpd.py, started
// by scripts/bench.sh): QorSmtpSocket in the program's order of calls against
// msmtp sending the same message to the same server.
#include "QorSmtpSocket.h"
#include "brannet.h"

#include "MailText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so msmtp runs with this process's environment.
extern char** environ;

namespace {

const char* const FROM = "sender@example.com";
const char* const TO = "receiver@example.org";
const char* const MAILER = "Zendrik ver.1.03";

int serverPort() {
  const char* port = std::getenv("ZENDRIK_BENCH_SMTPD_PORT");
  // Without the variable the port is 25180; atoi turns text that is not a number into 0.
  return port != nullptr ? std::atoi(port) : 25180;
}

std::string toJis(const std::string& sjis) {
  // 4 * n + 1 is the documented worst case; the result is copied out up to its NUL.
  std::vector<unsigned char> out(4 * sjis.size() + 1);
  qornkf_sjis2jis(reinterpret_cast<const unsigned char*>(sjis.c_str()), out.data());
  return reinterpret_cast<const char*>(out.data());
}

std::string encodedWord(const std::string& sjis) {
  std::string jis = toJis(sjis);
  // 19 extra bytes cover the 16-byte "=?ISO-2022-JP?B?" prefix, the 2-byte "?=" suffix and the
  // NUL.
  std::vector<char> out(4 * ((jis.size() + 2) / 3) + 19);
  qorsmtp_base64_encode(jis.c_str(), out.data());
  return out.data();
}

struct Mail {
  // make can return more than it is asked for, because it appends whole runs of characters, so
  // substr keeps exactly the first 12 bytes.
  std::string fromName = encodedWord(mailtext::make(12).substr(0, 12));
  std::string subject = encodedWord(mailtext::make(30).substr(0, 30));
  std::string body = toJis(mailtext::make(1900));
};

// Built once on first use, so conversion and encoding of the message stay outside the timed loops.
const Mail& mail() {
  static const Mail value;
  return value;
}

void mailBrannet(benchmark::State& state) {
  const Mail& m = mail();
  // Each iteration opens its own connection and quits it, so one measurement covers connect, the
  // whole dialogue and QUIT.
  for (auto _ : state) {
    try {
      QorSmtpSocket client("127.0.0.1", serverPort());
      client.setMailer(MAILER);
      client.open();
      client.setTimeout(30000);
      client.sendMail(m.fromName.c_str(), FROM, TO, m.subject.c_str(), m.body.c_str(), "", "");
      client.setTimeout(1000);
      client.quit();
    } catch (...) {
      state.SkipWithError("delivery failed; is scripts/smtpd.py running?");
      break;
    }
  }
}

// The same message as QorSmtpSocket writes it, for msmtp's standard input.
std::string messageFile() {
  const Mail& m = mail();
  // Content-Type declares iso-2022-jp to match the body, which toJis has already converted.
  std::string text = std::string("X-Mailer: ") + MAILER + "\n" + "From: " + m.fromName + " <" +
                     FROM + ">\n" + "To: " + TO + "\n" + "Subject: " + m.subject + "\n" +
                     "MIME-Version: 1.0\n" + "Content-Type: text/plain; charset=iso-2022-jp\n\n" +
                     m.body + "\n";
  char path[] = "/tmp/zendrik-bench-mail-XXXXXX";
  int fd = mkstemp(path);
  // If mkstemp or the write fails, the caller gets an empty path.
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    return std::string();
  close(fd);
  return path;
}

void mailMsmtp(benchmark::State& state) {
  std::string path = messageFile();
  std::string host = "--host=127.0.0.1";
  std::string port = "--port=" + std::to_string(serverPort());
  std::string from = std::string("--from=") + FROM;
  // -C /dev/null gives msmtp an empty configuration, so only these options apply; "--" ends the
  // options before the recipient, and nullptr ends argv.
  std::vector<const char*> args = {
      "msmtp", "-C", "/dev/null", host.c_str(), port.c_str(), from.c_str(), "--domain=example.com",
      "--",    TO,   nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file is opened again for every child, so each msmtp run reads the message from its
    // start.
    posix_spawn_file_actions_addopen(&actions, 0, path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int status = 0;
    // Success needs the spawn, a wait that returns this child, a normal exit and exit status 0.
    bool ok = posix_spawnp(&pid, "msmtp", &actions, nullptr, const_cast<char**>(args.data()),
                           environ) == 0 &&
              waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!ok) {
      state.SkipWithError("msmtp failed");
      break;
    }
  }
  unlink(path.c_str());
}

}  // namespace

// Real time is measured because most of a delivery is spent waiting on the server, not using CPU.
BENCHMARK(mailBrannet)->Name("mail/QorSmtpSocket")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(mailMsmtp)->Name("mail/msmtp")->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
