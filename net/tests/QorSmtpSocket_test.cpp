#include "QorSmtpSocket.h"

#include "ScriptedSmtpPeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sched.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const int FIRST_PORT = 25100;
const int LAST_PORT = 25129;

typedef ScriptedSmtpPeer::Reply Reply;

// Reaches the handle to look at the socket options.
class InspectableSmtpSocket : public QorSmtpSocket {
 public:
  using QorSmtpSocket::QorSmtpSocket;
  Handle handle() const { return socketHandle; }

  // -1 when the option cannot be read.
  int optionMilliseconds(int option) const {
#if defined(_WIN32)
    DWORD value = 0;
    int size = sizeof value;
    if (getsockopt(socketHandle, SOL_SOCKET, option, reinterpret_cast<char*>(&value), &size) != 0)
      return -1;
    return static_cast<int>(value);
#else
    timeval value = {0, 0};
    socklen_t size = sizeof value;
    if (getsockopt(socketHandle, SOL_SOCKET, option, &value, &size) != 0) return -1;
    return static_cast<int>(value.tv_sec * 1000 + value.tv_usec / 1000);
#endif
  }
};

const Reply GREETING = {"220 mail.example.net ESMTP\r\n"};
const Reply EHLO_OK = {"250-mail.example.net\r\n250-8BITMIME\r\n250 SIZE 1000000\r\n"};
const Reply OK = {"250 OK\r\n"};
const Reply GO_ON = {"354 End data with <CR><LF>.<CR><LF>\r\n"};
const Reply BYE = {"221 Bye\r\n"};

struct Mail {
  const char* fromName;
  const char* fromAddress;
  const char* to;
  const char* subject;
  const char* body;
  const char* cc;
};

const Mail FULL_MAIL = {
    "=?ISO-2022-JP?B?GyRCJCIbKEI=?=",           "me@example.com",  "you@example.org", "Report",
    "line one\r\n.dot first\r\n.\r\nlast line", "boss@example.org"};

// Runs the program's sequence of calls against a scripted peer; returns the
// code sendMail threw (0 when it returned) and what the peer received.
int converse(const std::vector<Reply>& replies, const Mail& mail, std::string& received,
             const char* mailer = "Zendrik ver.1.03") {
  ScriptedSmtpPeer peer(replies, FIRST_PORT, LAST_PORT);
  EXPECT_NE(peer.getPort(), 0);
  int thrown = 0;
  {
    QorSmtpSocket client("127.0.0.1", peer.getPort());
    if (mailer != nullptr) client.setMailer(mailer);
    client.open();
    client.setTimeout(5000);
    try {
      client.sendMail(mail.fromName, mail.fromAddress, mail.to, mail.subject, mail.body, mail.cc,
                      "");
    } catch (int code) {
      thrown = code;
    }
    client.setTimeout(1000);
    client.quit();
  }
  received = peer.received();
  return thrown;
}

// Checks the form of the Date and Message-ID lines and puts "<date>" and
// "<id>" in place of their values, so the rest compares byte for byte.
std::string withStampsMarked(const std::string& received, const char* domain) {
  static const std::regex stamps(
      "Date: ((Mon|Tue|Wed|Thu|Fri|Sat|Sun), [1-9][0-9]? "
      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
      "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [+-][0-9]{4})\r\n"
      "Message-ID: <([A-Za-z0-9.]+)@([^>\r\n]+)>\r\n");
  std::smatch match;
  if (!std::regex_search(received, match, stamps)) {
    ADD_FAILURE() << "no Date and Message-ID lines in:\n" << received;
    return received;
  }
  EXPECT_EQ(match[5].str(), domain);
  return match.prefix().str() + "Date: <date>\r\nMessage-ID: <id>\r\n" + match.suffix().str();
}

TEST(QorSmtpSocketTest, DialogueByteForByte) {
  std::string received;
  ASSERT_EQ(converse({GREETING, EHLO_OK, OK, OK, OK, GO_ON, OK, BYE}, FULL_MAIL, received), 0);
  EXPECT_EQ(withStampsMarked(received, "example.com"),
            "EHLO example.com\r\n"
            "MAIL FROM:<me@example.com>\r\n"
            "RCPT TO:<you@example.org>\r\n"
            "RCPT TO:<boss@example.org>\r\n"
            "DATA\r\n"
            "X-Mailer: Zendrik ver.1.03\r\n"
            "From: =?ISO-2022-JP?B?GyRCJCIbKEI=?= <me@example.com>\r\n"
            "To: you@example.org\r\n"
            "Cc: boss@example.org\r\n"
            "Subject: Report\r\n"
            "Date: <date>\r\n"
            "Message-ID: <id>\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=iso-2022-jp\r\n"
            "\r\n"
            "line one\r\n"
            "..dot first\r\n"
            "..\r\n"
            "last line\r\n"
            "\r\n.\r\n"
            "QUIT\r\n");
}

// Optional parts left out; no "@" in the address; a body ending in LF.
TEST(QorSmtpSocketTest, DialogueWithOptionalPartsLeftOut) {
  const Mail mail = {"", "postmaster", nullptr, "", "only\n", nullptr};
  std::string received;
  ASSERT_EQ(converse({GREETING, OK, OK, GO_ON, OK, BYE}, mail, received, nullptr), 0);
  EXPECT_EQ(withStampsMarked(received, "localhost"),
            "EHLO postmaster\r\n"
            "MAIL FROM:<postmaster>\r\n"
            "DATA\r\n"
            "From: <postmaster>\r\n"
            "Date: <date>\r\n"
            "Message-ID: <id>\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=iso-2022-jp\r\n"
            "\r\n"
            "only\r\n"
            "\r\n"
            "\r\n.\r\n"
            "QUIT\r\n");
}

TEST(QorSmtpSocketTest, TwoAddressesInOneRecipientCommand) {
  Mail mail = FULL_MAIL;
  mail.to = "a@example.org, b@example.org";
  mail.cc = nullptr;
  std::string received;
  EXPECT_EQ(converse({GREETING, EHLO_OK, OK, {"550 No such user\r\n"}, BYE}, mail, received), 13);
  EXPECT_NE(received.find("RCPT TO:<a@example.org, b@example.org>\r\n"), std::string::npos);
}

TEST(QorSmtpSocketTest, RefusalAtEachStep) {
  const Reply refused = {"550 Refused\r\n"};
  const struct {
    const char* name;
    std::vector<Reply> replies;
    int code;
    const char* lastSent;  // the last command before the refusal
  } cases[] = {
      {"greeting", {{"554 Go away\r\n"}}, 5, nullptr},
      {"ehlo", {GREETING, refused}, 11, "EHLO example.com\r\n"},
      {"ehlo reply with another code on a later line",
       {GREETING, {"250-a\r\n550 b\r\n"}},
       11,
       "EHLO example.com\r\n"},
      {"mail from", {GREETING, EHLO_OK, refused}, 12, "MAIL FROM:<me@example.com>\r\n"},
      {"rcpt to", {GREETING, EHLO_OK, OK, refused}, 13, "RCPT TO:<you@example.org>\r\n"},
      {"rcpt cc", {GREETING, EHLO_OK, OK, OK, refused}, 13, "RCPT TO:<boss@example.org>\r\n"},
      {"data", {GREETING, EHLO_OK, OK, OK, OK, {"503 Bad sequence\r\n"}}, 14, "DATA\r\n"},
      {"end of data",
       {GREETING, EHLO_OK, OK, OK, OK, GO_ON, {"554 Rejected\r\n"}},
       15,
       "\r\n.\r\n"},
  };
  for (const auto& c : cases) {
    std::vector<Reply> replies = c.replies;
    replies.push_back(BYE);
    std::string received;
    EXPECT_EQ(converse(replies, FULL_MAIL, received), c.code) << c.name;
    std::string beforeQuit = received.substr(0, received.rfind("QUIT\r\n"));
    if (c.lastSent == nullptr) {
      EXPECT_EQ(beforeQuit, "") << c.name;
    } else {
      std::string last = c.lastSent;
      ASSERT_GE(beforeQuit.size(), last.size()) << c.name;
      EXPECT_EQ(beforeQuit.substr(beforeQuit.size() - last.size()), last) << c.name;
    }
  }
}

// Replies cut by the network, inside the code too: a delivered mail must
// not be reported as failed.
TEST(QorSmtpSocketTest, RepliesSplitAcrossReceives) {
  const std::string end = "250 OK queued\r\n";
  for (size_t cut = 1; cut < 5; ++cut) {
    std::vector<Reply> replies = {
        {"2", "20 ready\r\n"}, {"250-a\r\n25", "0-b\r\n", "250 c\r\n"}, OK, OK, OK,
        {"35", "4 go\r\n"},    {end.substr(0, cut), end.substr(cut)},   BYE};
    std::string received;
    EXPECT_EQ(converse(replies, FULL_MAIL, received), 0) << "end of data cut at " << cut;
  }
}

TEST(QorSmtpSocketTest, SilentServerEndsInTheTimeout) {
  ScriptedSmtpPeer peer({}, FIRST_PORT, LAST_PORT);
  QorSmtpSocket client("127.0.0.1", peer.getPort());
  client.open();
  client.setTimeout(300);
  try {
    client.sendMail("", "me@example.com", "you@example.org", "", "x", "", "");
    FAIL() << "sendMail returned";
  } catch (int code) {
    EXPECT_EQ(code, 5);
  }
  unsigned char buffer[16];
  EXPECT_EQ(client.recvMsg(buffer, sizeof buffer, 0), -1);
}

TEST(QorSmtpSocketTest, QuitAndSendMailAgainstAClosedConnection) {
  ScriptedSmtpPeer peer({}, FIRST_PORT, LAST_PORT, ScriptedSmtpPeer::CLOSE_AT_ONCE);
  QorSmtpSocket client("127.0.0.1", peer.getPort());
  client.open();
  client.setTimeout(2000);
  peer.received();  // the peer has closed
  unsigned char buffer[16];
  EXPECT_EQ(client.recvMsg(buffer, sizeof buffer, 0), 0);
  EXPECT_THROW(client.sendMail("", "me@example.com", "you@example.org", "", "x", "", ""), int);
  client.quit();
  client.quit();
}

TEST(QorSmtpSocketTest, TimeoutStoredBeforeOpenAppliedAfter) {
  ScriptedSmtpPeer peer({}, FIRST_PORT, LAST_PORT);
  InspectableSmtpSocket client("127.0.0.1", peer.getPort());
  EXPECT_EQ(client.getTimeout(), 10000);
  EXPECT_EQ(client.getMailer(), nullptr);
  client.setTimeout(1500);
  EXPECT_EQ(client.getTimeout(), 1500);
  EXPECT_EQ(client.handle(), QorSocket::NOT_OPENED);

  client.open();
  // A value set before open is not carried over to the connection.
  EXPECT_EQ(client.optionMilliseconds(SO_RCVTIMEO), 0);
  EXPECT_EQ(client.optionMilliseconds(SO_SNDTIMEO), 0);
  client.setTimeout(2500);
  EXPECT_EQ(client.optionMilliseconds(SO_RCVTIMEO), 2500);
  EXPECT_EQ(client.optionMilliseconds(SO_SNDTIMEO), 2500);
  EXPECT_EQ(client.getTimeout(), 2500);
}

TEST(QorSmtpSocketTest, MailerIsCopied) {
  QorSmtpSocket client("127.0.0.1", 25);
  char text[] = "first";
  client.setMailer(text);
  text[0] = 'X';
  EXPECT_STREQ(client.getMailer(), "first");
  client.setMailer("second");
  EXPECT_STREQ(client.getMailer(), "second");
}

// A body line far over the limit arrives whole, broken into lines the
// server accepts.
TEST(QorSmtpSocketTest, LongBodyLineIsBrokenNotCut) {
  std::string body(2500, 'x');
  body += "\r\nnext";
  Mail mail = FULL_MAIL;
  mail.body = body.c_str();
  std::string received;
  ASSERT_EQ(converse({GREETING, EHLO_OK, OK, OK, OK, GO_ON, OK, BYE}, mail, received), 0);
  size_t start = received.find("\r\n\r\n") + 4;
  size_t stop = received.find("\r\n\r\n.\r\n");
  std::string sentBody = received.substr(start, stop - start);
  std::string joined;
  size_t from = 0, lf;
  while ((lf = sentBody.find("\r\n", from)) != std::string::npos) {
    EXPECT_LE(lf - from, 998u);
    joined += sentBody.substr(from, lf - from);
    from = lf + 2;
  }
  joined += sentBody.substr(from);
  EXPECT_EQ(joined, std::string(2500, 'x') + "next");
  EXPECT_EQ(sentBody.substr(sentBody.size() - 6), "\r\nnext");
}

// Peers that never end a reply, trickle it, flood it or go away in the
// middle: every attempt ends within the time-out plus a margin, with the
// code of the step that was waiting.
TEST(QorSmtpSocketTest, HostilePeersEndWithinTheTimeout) {
  const int timeout = 1500;
  const int quitTimeout = 500;
  // Wide enough for a loaded machine (2.6 s was seen beside two busy
  // processes), far below the peers' own patience of 10 and 60 s.
  const int margin = 3000;
  typedef ScriptedSmtpPeer::Flood Flood;
  const std::string hugeLine = "220 " + std::string(10 * 1024 * 1024, 'x');
  const struct {
    const char* name;
    std::vector<Reply> replies;
    ScriptedSmtpPeer::Behaviour behaviour;
    Flood flood;
    int code;
  } cases[] = {
      {"endless continuation lines", {}, ScriptedSmtpPeer::FLOOD, {"220-hello\r\n", 0}, 5},
      {"endless continuation lines after EHLO",
       {GREETING},
       ScriptedSmtpPeer::FLOOD,
       {"250-hello\r\n", 0},
       11},
      {"one byte every 300 ms", {}, ScriptedSmtpPeer::FLOOD, {"220-slow\r\n", 300}, 5},
      {"one byte every 300 ms after RCPT TO",
       {GREETING, EHLO_OK, OK, OK},
       ScriptedSmtpPeer::FLOOD,
       {"250-slow\r\n", 300},
       13},
      {"10 MB line without LF", {{hugeLine}}, ScriptedSmtpPeer::PLAY, {}, 5},
      {"close in the middle of a reply", {{"220-hello\r\n"}}, ScriptedSmtpPeer::CLOSE_AFTER, {}, 5},
      {"close in the middle of the EHLO reply",
       {GREETING, {"250-a\r\n250-b"}},
       ScriptedSmtpPeer::CLOSE_AFTER,
       {},
       11},
      {"close after DATA",
       {GREETING, EHLO_OK, OK, OK, OK, {}},
       ScriptedSmtpPeer::CLOSE_AFTER,
       {},
       14},
      {"close after 354",
       {GREETING, EHLO_OK, OK, OK, OK, GO_ON},
       ScriptedSmtpPeer::CLOSE_AFTER,
       {},
       15},
      {"accept and never greet", {}, ScriptedSmtpPeer::PLAY, {}, 5},
      {"silent after DATA", {GREETING, EHLO_OK, OK, OK, OK, GO_ON}, ScriptedSmtpPeer::PLAY, {}, 15},
  };
  for (const auto& c : cases) {
    ScriptedSmtpPeer peer(c.replies, FIRST_PORT, LAST_PORT, c.behaviour, c.flood);
    ASSERT_NE(peer.getPort(), 0) << c.name;
    int thrown = 0;
    long long sendTime, quitTime;
    {
      QorSmtpSocket client("127.0.0.1", peer.getPort());
      client.open();
      client.setTimeout(timeout);
      long long start = ScriptedSmtpPeer::ticks();
      try {
        client.sendMail(FULL_MAIL.fromName, FULL_MAIL.fromAddress, FULL_MAIL.to, FULL_MAIL.subject,
                        FULL_MAIL.body, FULL_MAIL.cc, "");
      } catch (int code) {
        thrown = code;
      }
      sendTime = ScriptedSmtpPeer::ticks() - start;
      client.setTimeout(quitTimeout);
      start = ScriptedSmtpPeer::ticks();
      client.quit();
      quitTime = ScriptedSmtpPeer::ticks() - start;
    }
    EXPECT_EQ(thrown, c.code) << c.name;
    EXPECT_LE(sendTime, timeout + margin) << c.name;
    EXPECT_LE(quitTime, quitTimeout + margin) << c.name;
    peer.received();
  }
}

// Only a hand-edited save file holds them, but CR and LF must never reach
// the wire as line ends: an address fails its step before anything of it
// is sent, header text gets a space in their place.
TEST(QorSmtpSocketTest, LineBreaksCannotInjectCommandsOrHeaders) {
  const struct {
    const char* name;
    Mail mail;
    std::vector<Reply> replies;
    int code;
    const char* neverSent;
  } cases[] = {
      {"sender address",
       {"", "me@example.com\r\nRSET", "you@example.org", "", "x", ""},
       {GREETING, BYE},
       12,
       "RSET"},
      {"sender address with LF",
       {"", "me@exam\nple.com", "you@example.org", "", "x", ""},
       {GREETING, BYE},
       12,
       "EHLO"},
      {"recipient",
       {"", "me@example.com", "you@example.org>\r\nRCPT TO:<spy@example.net", "", "x", ""},
       {GREETING, EHLO_OK, OK, BYE},
       13,
       "spy@"},
      {"copy recipient",
       {"", "me@example.com", "you@example.org", "", "x", "a@b.c\nDATA"},
       {GREETING, EHLO_OK, OK, OK, BYE},
       13,
       "a@b.c"},
  };
  for (const auto& c : cases) {
    std::string received;
    EXPECT_EQ(converse(c.replies, c.mail, received), c.code) << c.name;
    EXPECT_EQ(received.find(c.neverSent), std::string::npos) << c.name << ":\n" << received;
    EXPECT_EQ(received.substr(received.size() - 6), "QUIT\r\n") << c.name;
  }

  Mail mail = FULL_MAIL;
  mail.fromName = "Name\r\nBcc: spy@example.net";
  mail.subject = "Hello\nX-Evil: 1\r";
  std::string received;
  ASSERT_EQ(
      converse({GREETING, EHLO_OK, OK, OK, OK, GO_ON, OK, BYE}, mail, received, "Mailer\r\n.\r\n"),
      0);
  EXPECT_NE(received.find("X-Mailer: Mailer  .  \r\nFrom: Name  Bcc: spy@example.net "
                          "<me@example.com>\r\n"),
            std::string::npos)
      << received;
  EXPECT_NE(received.find("Subject: Hello X-Evil: 1 \r\nDate: "), std::string::npos) << received;
}

// A host that drops every packet: the connect ends in the stored time-out
// instead of the system's limit of minutes. The black hole is a peer
// address behind a veth pair in a network namespace of the test's own.
TEST(QorSmtpSocketTest, ConnectToAHostThatDropsPacketsEndsInTheTimeout) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs a private network namespace, which only the Linux build can make";
#else
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    char report[160];
    int length;
    if (unshare(CLONE_NEWNET) != 0) {
      length = std::snprintf(report, sizeof report,
                             "SKIP cannot make a network namespace "
                             "(unshare(CLONE_NEWNET) failed; needs root)");
    } else if (std::system("ip link set lo up && "
                           "ip link add zbh0 type veth peer name zbh1 && "
                           "ip addr add 10.200.0.1/24 dev zbh0 && "
                           "ip link set zbh0 up && ip link set zbh1 up && "
                           "ip neigh add 10.200.0.2 lladdr 02:00:00:00:00:02 dev zbh0 "
                           "nud permanent >/dev/null 2>&1") != 0) {
      length = std::snprintf(report, sizeof report,
                             "SKIP cannot make a black hole in the namespace "
                             "(ip link add ... type veth failed)");
    } else {
      int code = 0;
      long long start = ScriptedSmtpPeer::ticks();
      try {
        QorSmtpSocket client("10.200.0.2", 25);
        client.setTimeout(1000);
        client.open();
      } catch (int thrown) {
        code = thrown;
      }
      length =
          std::snprintf(report, sizeof report, "%d %lld", code, ScriptedSmtpPeer::ticks() - start);
    }
    ssize_t written = write(pipeEnds[1], report, length);
    _exit(written == length ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  char report[160] = {};
  ssize_t length = read(pipeEnds[0], report, sizeof report - 1);
  ::close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_GT(length, 0);
  std::string text(report, length);
  if (text.compare(0, 5, "SKIP ") == 0) GTEST_SKIP() << text.substr(5);
  int code = 0;
  long long elapsed = 0;
  ASSERT_EQ(std::sscanf(report, "%d %lld", &code, &elapsed), 2) << text;
  EXPECT_EQ(code, 4);
  EXPECT_GE(elapsed, 900);
  EXPECT_LE(elapsed, 1000 + 1000);
#endif
}

}  // namespace

namespace {

struct EndWatch {
  QorSmtpSocket* client = nullptr;
  int calls = 0;
  bool sentBeforeCall = false;
  static void before(void* context) {
    EndWatch& watch = *static_cast<EndWatch*>(context);
    ++watch.calls;
    watch.sentBeforeCall = watch.client->endOfMessageSent();
  }
};

// Holds the send that begins with `heldBack` until the connection reads as
// ready, that is until the peer's reset has arrived: the reset then meets
// that send, not the receive of its reply.
class HeldBackSocket : public QorSmtpSocket {
 public:
  HeldBackSocket(const char* host, int port, const char* heldBack)
      : QorSmtpSocket(host, port), heldBack(heldBack) {}

  int sendMsg(const unsigned char* data, int length, int flags) const override {
    const size_t size = heldBack != nullptr ? std::strlen(heldBack) : 0;
    if (size > 0 && static_cast<size_t>(length) >= size && std::memcmp(data, heldBack, size) == 0) {
      fd_set set;
      FD_ZERO(&set);
#if defined(_WIN32)
      FD_SET(static_cast<SOCKET>(socketHandle), &set);
#else
      FD_SET(socketHandle, &set);
#endif
      timeval wait = {2, 0};
      ::select(static_cast<int>(socketHandle) + 1, &set, nullptr, nullptr, &wait);
    }
    return QorSmtpSocket::sendMsg(data, length, flags);
  }

 private:
  const char* heldBack;
};

// Far more than the buffers of both ends hold.
const std::string LARGE_BODY = [] {
  std::string body;
  while (body.size() < 8u * 1024 * 1024) body += std::string(76, 'x') + "\r\n";
  return body;
}();

}  // namespace

// What a caller needs to tell a refusal from a mail that may have arrived
// or a connection that went: the last reply, whether the final dot went
// out and how the failing step failed on the wire. The thrown codes stay.
TEST(QorSmtpSocketTest, LastReplyAndEndOfMessage) {
  const int INTACT = QorSocket::WIRE_INTACT, SILENT = QorSocket::WIRE_SILENT,
            LOST = QorSocket::WIRE_LOST;
  const struct {
    const char* name;
    std::vector<Reply> replies;
    ScriptedSmtpPeer::Behaviour behaviour;
    int code;
    int lastReply;
    bool endSent;
    int wire;
    const char* heldBack = nullptr;  // see HeldBackSocket
    const char* body = nullptr;      // null: FULL_MAIL's
  } cases[] = {
      {"delivered",
       {GREETING, EHLO_OK, OK, OK, OK, GO_ON, OK, BYE},
       ScriptedSmtpPeer::PLAY,
       0,
       250,
       true,
       INTACT},
      {"554 to the dot",
       {GREETING, EHLO_OK, OK, OK, OK, GO_ON, {"554 Rejected\r\n"}, BYE},
       ScriptedSmtpPeer::PLAY,
       15,
       554,
       true,
       INTACT},
      {"451 to the dot",
       {GREETING, EHLO_OK, OK, OK, OK, GO_ON, {"451 Later\r\n"}, BYE},
       ScriptedSmtpPeer::PLAY,
       15,
       451,
       true,
       INTACT},
      {"dropped after the dot",
       {GREETING, EHLO_OK, OK, OK, OK, GO_ON, {}},
       ScriptedSmtpPeer::CLOSE_AFTER,
       15,
       0,
       true,
       LOST},
      {"silent after the dot",
       {GREETING, EHLO_OK, OK, OK, OK, GO_ON},
       ScriptedSmtpPeer::PLAY,
       15,
       0,
       true,
       SILENT},
      {"451 to RCPT",
       {GREETING, EHLO_OK, OK, {"451 Later\r\n"}, BYE},
       ScriptedSmtpPeer::PLAY,
       13,
       451,
       false,
       INTACT},
      {"dropped after DATA",
       {GREETING, EHLO_OK, OK, OK, OK, {}},
       ScriptedSmtpPeer::CLOSE_AFTER,
       14,
       0,
       false,
       LOST},
      {"421 greeting", {{"421 Busy\r\n"}, BYE}, ScriptedSmtpPeer::PLAY, 5, 421, false, INTACT},
      // Resets at every step: no reply to the step, whichever reply came before.
      {"reset before the greeting", {}, ScriptedSmtpPeer::RESET_AFTER, 5, 0, false, LOST},
      {"reset at EHLO", {GREETING, {}}, ScriptedSmtpPeer::RESET_AFTER, 11, 0, false, LOST},
      {"reset after EHLO",
       {GREETING, EHLO_OK},
       ScriptedSmtpPeer::RESET_AFTER,
       12,
       0,
       false,
       LOST,
       "MAIL"},
      {"reset after MAIL",
       {GREETING, EHLO_OK, OK},
       ScriptedSmtpPeer::RESET_AFTER,
       13,
       0,
       false,
       LOST,
       "RCPT"},
      {"reset between the recipients",
       {GREETING, EHLO_OK, OK, OK},
       ScriptedSmtpPeer::RESET_AFTER,
       13,
       0,
       false,
       LOST,
       "RCPT TO:<boss"},
      {"reset after RCPT",
       {GREETING, EHLO_OK, OK, OK, OK},
       ScriptedSmtpPeer::RESET_AFTER,
       14,
       0,
       false,
       LOST,
       "DATA"},
      {"reset after 354",
       {GREETING, EHLO_OK, OK, OK, OK, GO_ON},
       ScriptedSmtpPeer::RESET_AFTER,
       15,
       0,
       false,
       LOST,
       "From: "},
      {"reset at the dot",
       {GREETING, EHLO_OK, OK, OK, OK, GO_ON, {}},
       ScriptedSmtpPeer::RESET_AFTER,
       15,
       0,
       true,
       LOST},
      // A peer that stops reading: the message's sends stall past the time-out.
      {"stall after 354",
       {GREETING, EHLO_OK, OK, OK, OK, GO_ON},
       ScriptedSmtpPeer::STALL,
       15,
       0,
       false,
       LOST,
       nullptr,
       LARGE_BODY.c_str()},
      {"silent after EHLO", {GREETING, EHLO_OK}, ScriptedSmtpPeer::PLAY, 12, 0, false, SILENT},
  };
  for (const auto& c : cases) {
    ScriptedSmtpPeer peer(c.replies, FIRST_PORT, LAST_PORT, c.behaviour);
    ASSERT_NE(peer.getPort(), 0) << c.name;
    HeldBackSocket client("127.0.0.1", peer.getPort(), c.heldBack);
    EndWatch watch;
    watch.client = &client;
    client.setBeforeEndOfMessage(&EndWatch::before, &watch);
    client.open();
    client.setTimeout(1500);
    int thrown = 0;
    try {
      client.sendMail(FULL_MAIL.fromName, FULL_MAIL.fromAddress, FULL_MAIL.to, FULL_MAIL.subject,
                      c.body != nullptr ? c.body : FULL_MAIL.body, FULL_MAIL.cc, "");
    } catch (int code) {
      thrown = code;
    }
    EXPECT_EQ(thrown, c.code) << c.name;
    EXPECT_EQ(client.lastReplyCode(), c.lastReply) << c.name;
    EXPECT_EQ(client.endOfMessageSent(), c.endSent) << c.name;
    EXPECT_EQ(client.wireFailure(), c.wire) << c.name;
    EXPECT_EQ(watch.calls, c.endSent ? 1 : 0) << c.name;
    EXPECT_FALSE(watch.sentBeforeCall) << c.name;
    client.setTimeout(500);
    client.quit();
    // QUIT's reply is not the mail's.
    EXPECT_EQ(client.lastReplyCode(), c.lastReply) << c.name;
    // Closed before the peer is asked: it waits for the close, else for
    // its whole patience.
    client.close();
    const std::string received = peer.received();
    if (c.endSent) {
      EXPECT_NE(received.find("\r\n.\r\n"), std::string::npos) << c.name;
    }
  }
}
