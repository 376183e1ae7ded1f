/*
 * Tests QorSmtpSocket against a ScriptedSmtpPeer on the loopback address: each test scripts the
 * replies in the order the client's commands need them, runs sendMail, and compares what the peer
 * received byte for byte or by pattern. converse and deliver repeat the program's order of calls:
 * construct, setMailer, open, setTimeout after open, optionally setAttachments, sendMail, then
 * quit under a shorter time-out. A failing sendMail throws an int that names the step: 5 greeting,
 * 11 EHLO, 12 MAIL FROM, 13 RCPT, 14 DATA, 15 end of data, 4 connect, 23 size, 24 unreadable file.
 * Later tests also check lastReplyCode, endOfMessageSent, wireFailure and messageSize.
 */
#include "QorSmtpSocket.h"

#include "Base64Lines.h"

#include "MemoryAttachment.h"
#include "ScriptedSmtpPeer.h"

#include <gtest/gtest.h>

#include <climits>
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

// Bounds handed to every ScriptedSmtpPeer; a getPort() of 0 is treated as a failure to listen.
const int FIRST_PORT = 25100;
const int LAST_PORT = 25129;

typedef ScriptedSmtpPeer::Reply Reply;

// Reaches the handle to look at the socket options.
class InspectableSmtpSocket : public QorSmtpSocket {
 public:
  using QorSmtpSocket::QorSmtpSocket;
  // Exposes the protected socketHandle, which is QorSocket::NOT_OPENED until open().
  Handle handle() const { return socketHandle; }

  // -1 when the option cannot be read.
  int optionMilliseconds(int option) const {
#if defined(_WIN32)
    // On Windows the time-out options hold a DWORD that is already in milliseconds.
    DWORD value = 0;
    int size = sizeof value;
    if (getsockopt(socketHandle, SOL_SOCKET, option, reinterpret_cast<char*>(&value), &size) != 0)
      return -1;
    return static_cast<int>(value);
#else
    // Outside Windows the option is a timeval, converted to milliseconds: {2, 500000} gives 2000 +
    // 500 = 2500.
    timeval value = {0, 0};
    socklen_t size = sizeof value;
    if (getsockopt(socketHandle, SOL_SOCKET, option, &value, &size) != 0) return -1;
    return static_cast<int>(value.tv_sec * 1000 + value.tv_usec / 1000);
#endif
  }
};

const Reply GREETING = {"220 mail.example.net ESMTP\r\n"};
// A multi-line EHLO reply: the "250-" lines continue it, and the "250 " line ends it; the SIZE
// 1000000 limit refuses the larger files in later tests.
const Reply EHLO_OK = {"250-mail.example.net\r\n250-8BITMIME\r\n250 SIZE 1000000\r\n"};
const Reply OK = {"250 OK\r\n"};
const Reply GO_ON = {"354 End data with <CR><LF>.<CR><LF>\r\n"};
const Reply BYE = {"221 Bye\r\n"};

// Arguments of one sendMail call; to and cc may be null, and the tests treat that like an empty
// field.
struct Mail {
  const char* fromName;
  const char* fromAddress;
  const char* to;
  const char* subject;
  const char* body;
  const char* cc;
};

// The body holds a line starting with a dot, a lone dot and no final line end, so that
// dot-stuffing and the closing CRLF are both exercised.
const Mail FULL_MAIL = {
    "=?ISO-2022-JP?B?GyRCJCIbKEI=?=",           "me@example.com",  "you@example.org", "Report",
    "line one\r\n.dot first\r\n.\r\nlast line", "boss@example.org"};

// Runs the program's sequence of calls against a scripted peer; returns the
// code sendMail threw (0 when it returned) and what the peer received.
int converse(const std::vector<Reply>& replies, const Mail& mail, std::string& received,
             const char* mailer = "Zendrik ver.1.03", const char* bcc = "") {
  // The peer must outlive the client, because peer.received() is read only after the client's
  // block ends.
  ScriptedSmtpPeer peer(replies, FIRST_PORT, LAST_PORT);
  EXPECT_NE(peer.getPort(), 0);
  // Stays 0 when sendMail returns normally.
  int thrown = 0;
  {
    // The client lives in its own block, so it is destroyed before the peer's record is read.
    QorSmtpSocket client("127.0.0.1", peer.getPort());
    if (mailer != nullptr) client.setMailer(mailer);
    client.open();
    // Set after open(), because a value set before open is not applied to the socket (see
    // TimeoutStoredBeforeOpenAppliedAfter).
    client.setTimeout(5000);
    try {
      client.sendMail(mail.fromName, mail.fromAddress, mail.to, mail.subject, mail.body, mail.cc,
                      bcc);
    } catch (int code) {
      thrown = code;
    }
    // QUIT runs under a shorter time-out, so a peer that has already stopped answering holds the
    // test for at most about a second.
    client.setTimeout(1000);
    client.quit();
  }
  received = peer.received();
  return thrown;
}

// Checks the form of the Date and Message-ID lines and puts "<date>" and
// "<id>" in place of their values, so the rest compares byte for byte.
std::string withStampsMarked(const std::string& received, const char* domain) {
  // Groups: 1 is the whole date, 2 the weekday, 3 the month, 4 the local part of the Message-ID
  // and 5 its domain; seconds up to 69 let a leap second through.
  static const std::regex stamps(
      "Date: ((Mon|Tue|Wed|Thu|Fri|Sat|Sun), [1-9][0-9]? "
      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
      "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [+-][0-9]{4})\r\n"
      "Message-ID: <([A-Za-z0-9.]+)@([^>\r\n]+)>\r\n");
  std::smatch match;
  if (!std::regex_search(received, match, stamps)) {
    ADD_FAILURE() << "no Date and Message-ID lines in:\n" << received;
    // The text is returned unchanged, so the caller's byte comparison also fails and shows what
    // was sent.
    return received;
  }
  EXPECT_EQ(match[5].str(), domain);
  return match.prefix().str() + "Date: <date>\r\nMessage-ID: <id>\r\n" + match.suffix().str();
}

TEST(QorSmtpSocketTest, DialogueByteForByte) {
  std::string received;
  // Replies in order: greeting, EHLO, MAIL FROM, RCPT for To, RCPT for Cc, 354 to DATA, 250 to the
  // final dot, and 221 to QUIT.
  ASSERT_EQ(converse({GREETING, EHLO_OK, OK, OK, OK, GO_ON, OK, BYE}, FULL_MAIL, received), 0);
  // Body trace: ".dot first" becomes "..dot first" and "." becomes ".."; "last line" gets a CRLF,
  // and then "\r\n.\r\n" follows, which leaves one empty line before the dot.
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
  // A null mailer means no X-Mailer line; an empty name and subject drop the name and the Subject
  // line; a null to and cc mean there is no RCPT at all.
  const Mail mail = {"", "postmaster", nullptr, "", "only\n", nullptr};
  std::string received;
  // Only MAIL FROM is answered before DATA, because no recipient means no RCPT TO is sent.
  ASSERT_EQ(converse({GREETING, OK, OK, GO_ON, OK, BYE}, mail, received, nullptr), 0);
  // "only\n" comes out as "only\r\n"; the appended CRLF then forms an empty line, and the dot
  // follows, so a body ending in a line end gains a blank line.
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

// Each address of To, Cc and Bcc has its own RCPT TO, in that order; the
// headers list To and Cc (a single address as typed, several joined by
// ", "), and nothing of Bcc.
TEST(QorSmtpSocketTest, EveryAddressOfEveryFieldGetsItsOwnRecipientCommand) {
  const struct {
    const char* name;
    const char* to;
    const char* cc;
    const char* bcc;
    std::vector<std::string> recipients;
    // The head check leaves a null line out, so it also proves that no To or Cc line was sent.
    const char* toHeader;  // null: no To line
    const char* ccHeader;  // null: no Cc line
  } cases[] = {
      {"one address each, no bcc",
       "you@example.org",
       "boss@example.org",
       "",
       {"you@example.org", "boss@example.org"},
       "To: you@example.org\r\n",
       "Cc: boss@example.org\r\n"},
      {"commas and semicolons with blanks",
       " a@example.org , b@example.org;c@example.org ",
       "d@example.org;",
       "e@example.org,\tf@example.org",
       {"a@example.org", "b@example.org", "c@example.org", "d@example.org", "e@example.org",
        "f@example.org"},
       "To: a@example.org, b@example.org, c@example.org\r\n",
       "Cc: d@example.org\r\n"},
      {"empty pieces skipped",
       "a@example.org,,; ;b@example.org",
       nullptr,
       ";;",
       {"a@example.org", "b@example.org"},
       "To: a@example.org, b@example.org\r\n",
       nullptr},
      {"bcc only", "", nullptr, "hidden@example.net", {"hidden@example.net"}, nullptr, nullptr},
      {"separators only in to",
       ", ;",
       "c@example.org",
       "b@example.net",
       {"c@example.org", "b@example.net"},
       nullptr,
       "Cc: c@example.org\r\n"},
      {"one address with blanks: the header as typed",
       " you@example.org ",
       nullptr,
       nullptr,
       {"you@example.org"},
       "To:  you@example.org \r\n",
       nullptr},
  };
  // Each case runs a full dialogue on a fresh peer, and the case name is printed with every
  // failure.
  for (const auto& c : cases) {
    Mail mail = FULL_MAIL;
    mail.to = c.to;
    mail.cc = c.cc;
    // Greeting, EHLO and MAIL FROM, then one 250 for each expected recipient, then 354, the 250
    // for the dot, and 221.
    std::vector<Reply> replies = {GREETING, EHLO_OK, OK};
    for (size_t i = 0; i < c.recipients.size(); ++i) replies.push_back(OK);
    replies.insert(replies.end(), {GO_ON, OK, BYE});
    std::string received;
    ASSERT_EQ(converse(replies, mail, received, "Zendrik ver.1.03", c.bcc), 0) << c.name;

    // The commands must be exactly these, in this order, with nothing between the last RCPT and
    // DATA.
    std::string expected = "EHLO example.com\r\nMAIL FROM:<me@example.com>\r\n";
    for (const std::string& address : c.recipients) expected += "RCPT TO:<" + address + ">\r\n";
    expected += "DATA\r\n";
    EXPECT_EQ(received.substr(0, expected.size()), expected) << c.name;

    // The 6 is the length of "DATA\r\n"; the message begins right after the command.
    const size_t data = received.find("DATA\r\n") + 6;
    // The header block from X-Mailer to Subject must match at once; that catches both a missing
    // and an extra To or Cc line.
    const std::string head = std::string("X-Mailer: Zendrik ver.1.03\r\nFrom: ") +
                             FULL_MAIL.fromName + " <me@example.com>\r\n" +
                             (c.toHeader ? c.toHeader : "") + (c.ccHeader ? c.ccHeader : "") +
                             "Subject: Report\r\n";
    EXPECT_EQ(received.substr(data, head.size()), head) << c.name;
    const std::string message = received.substr(data);
    EXPECT_EQ(message.find("Bcc"), std::string::npos) << c.name;
    for (const std::string& address : c.recipients) {
      // Only addresses written in the bcc field are checked; a Bcc address must not show anywhere
      // in the message.
      if (c.bcc != nullptr && std::strstr(c.bcc, address.c_str()) != nullptr) {
        EXPECT_EQ(message.find(address), std::string::npos) << c.name << ": " << address;
      }
    }
  }
}

// A refused address among several ends the mail before DATA, whichever
// field holds it.
TEST(QorSmtpSocketTest, RefusedAddressAmongSeveralThrows13) {
  const Reply refused = {"550 No such user\r\n"};
  const struct {
    const char* name;
    const char* to;
    const char* bcc;
    std::vector<Reply> replies;
    const char* lastSent;
  } cases[] = {
      {"second of to",
       "a@example.org, b@example.org",
       "",
       {GREETING, EHLO_OK, OK, OK, refused, BYE},
       "RCPT TO:<b@example.org>\r\n"},
      {"last of bcc",
       "a@example.org",
       "x@example.net; y@example.net",
       {GREETING, EHLO_OK, OK, OK, OK, OK, refused, BYE},
       "RCPT TO:<y@example.net>\r\n"},
  };
  for (const auto& c : cases) {
    Mail mail = FULL_MAIL;
    mail.to = c.to;
    std::string received;
    EXPECT_EQ(converse(c.replies, mail, received, "Zendrik ver.1.03", c.bcc), 13) << c.name;
    const std::string last = c.lastSent;
    // What was received must be everything up to and including the refused RCPT, followed directly
    // by QUIT: no DATA and nothing else in between.
    EXPECT_EQ(received, received.substr(0, received.find(last)) + last + "QUIT\r\n") << c.name;
  }
}

// Each step's refusal is thrown with that step's code, and the refused command is the last one
// sent before QUIT.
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
    // Every case ends with 221, so that the following QUIT is answered.
    replies.push_back(BYE);
    std::string received;
    EXPECT_EQ(converse(replies, FULL_MAIL, received), c.code) << c.name;
    // rfind keeps the part before the final QUIT, however many commands came before it.
    std::string beforeQuit = received.substr(0, received.rfind("QUIT\r\n"));
    if (c.lastSent == nullptr) {
      // A refused greeting sends no command at all before QUIT.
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
  // The final 250 is cut after 1 to 4 bytes: cut 3 gives "250" then " OK queued", and cut 4 gives
  // "250 " then "OK queued"; each must still count as delivered.
  for (size_t cut = 1; cut < 5; ++cut) {
    // The replies here are given in pieces that split even the three-digit code, such as "2" and
    // then "20 ready", and "250-a\r\n25" and then "0-b".
    std::vector<Reply> replies = {
        {"2", "20 ready\r\n"}, {"250-a\r\n25", "0-b\r\n", "250 c\r\n"}, OK, OK, OK,
        {"35", "4 go\r\n"},    {end.substr(0, cut), end.substr(cut)},   BYE};
    std::string received;
    EXPECT_EQ(converse(replies, FULL_MAIL, received), 0) << "end of data cut at " << cut;
  }
}

TEST(QorSmtpSocketTest, SilentServerEndsInTheTimeout) {
  // A peer with no replies never greets, so the wait for the greeting runs out and throws 5.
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
  // The peer is still open and silent, so a further receive ends in -1 under the time-out, not in
  // 0 as for a closed peer.
  EXPECT_EQ(client.recvMsg(buffer, sizeof buffer, 0), -1);
}

TEST(QorSmtpSocketTest, QuitAndSendMailAgainstAClosedConnection) {
  ScriptedSmtpPeer peer({}, FIRST_PORT, LAST_PORT, ScriptedSmtpPeer::CLOSE_AT_ONCE);
  QorSmtpSocket client("127.0.0.1", peer.getPort());
  client.open();
  client.setTimeout(2000);
  // Waits until the peer has finished; with CLOSE_AT_ONCE it has closed the connection by then.
  peer.received();  // the peer has closed
  unsigned char buffer[16];
  // A receive on a connection the peer closed returns 0.
  EXPECT_EQ(client.recvMsg(buffer, sizeof buffer, 0), 0);
  EXPECT_THROW(client.sendMail("", "me@example.com", "you@example.org", "", "x", "", ""), int);
  // quit() on a closed connection, and then a second time, must not throw.
  client.quit();
  client.quit();
}

TEST(QorSmtpSocketTest, TimeoutStoredBeforeOpenAppliedAfter) {
  ScriptedSmtpPeer peer({}, FIRST_PORT, LAST_PORT);
  InspectableSmtpSocket client("127.0.0.1", peer.getPort());
  // The defaults before any setter: a 10000 ms time-out and no mailer.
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
  // The same value goes to both the receive and the send time-out.
  EXPECT_EQ(client.optionMilliseconds(SO_RCVTIMEO), 2500);
  EXPECT_EQ(client.optionMilliseconds(SO_SNDTIMEO), 2500);
  EXPECT_EQ(client.getTimeout(), 2500);
}

TEST(QorSmtpSocketTest, MailerIsCopied) {
  QorSmtpSocket client("127.0.0.1", 25);
  char text[] = "first";
  client.setMailer(text);
  // Changing the caller's buffer afterwards must not change the stored mailer.
  text[0] = 'X';
  EXPECT_STREQ(client.getMailer(), "first");
  client.setMailer("second");
  EXPECT_STREQ(client.getMailer(), "second");
}

// A body line far over the limit arrives whole, broken into lines the
// server accepts.
TEST(QorSmtpSocketTest, LongBodyLineIsBrokenNotCut) {
  // 2500 characters with no line end, far above the 998 that a line may hold before its CRLF.
  std::string body(2500, 'x');
  body += "\r\nnext";
  Mail mail = FULL_MAIL;
  mail.body = body.c_str();
  std::string received;
  ASSERT_EQ(converse({GREETING, EHLO_OK, OK, OK, OK, GO_ON, OK, BYE}, mail, received), 0);
  // The message body starts after the blank line that ends the headers; it stops before the
  // appended CRLF and the terminator.
  size_t start = received.find("\r\n\r\n") + 4;
  size_t stop = received.find("\r\n\r\n.\r\n");
  std::string sentBody = received.substr(start, stop - start);
  std::string joined;
  size_t from = 0, lf;
  // Every piece between CRLFs is at most 998 characters, so each line is at most 1000 with its
  // CRLF.
  while ((lf = sentBody.find("\r\n", from)) != std::string::npos) {
    EXPECT_LE(lf - from, 998u);
    joined += sentBody.substr(from, lf - from);
    from = lf + 2;
  }
  joined += sentBody.substr(from);
  // Joining the pieces gives back the body exactly, so the breaks only added CRLFs and lost no
  // character.
  EXPECT_EQ(joined, std::string(2500, 'x') + "next");
  // The original line end before "next" stays where it was.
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
  // 10 MiB after the code, with no line end, so a reply line can never complete.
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
    // Measured separately, so that a slow QUIT cannot hide inside the time allowed for sendMail.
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
      // The same shorter QUIT time-out as in converse, to be checked against its own limit.
      client.setTimeout(quitTimeout);
      start = ScriptedSmtpPeer::ticks();
      client.quit();
      quitTime = ScriptedSmtpPeer::ticks() - start;
    }
    EXPECT_EQ(thrown, c.code) << c.name;
    EXPECT_LE(sendTime, timeout + margin) << c.name;
    EXPECT_LE(quitTime, quitTimeout + margin) << c.name;
    // Waits for this case's peer to finish before the next case starts a new one.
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
    // A fragment that must not appear anywhere the peer received.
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
    // Each case still ends with QUIT, so the session is closed in order.
    EXPECT_EQ(received.substr(received.size() - 6), "QUIT\r\n") << c.name;
  }

  Mail mail = FULL_MAIL;
  // Header text keeps its characters, but each CR and each LF becomes a space.
  mail.fromName = "Name\r\nBcc: spy@example.net";
  mail.subject = "Hello\nX-Evil: 1\r";
  std::string received;
  ASSERT_EQ(
      converse({GREETING, EHLO_OK, OK, OK, OK, GO_ON, OK, BYE}, mail, received, "Mailer\r\n.\r\n"),
      0);
  // "Mailer\r\n.\r\n" becomes "Mailer  .  " (four line-break bytes, four spaces); the name's CR LF
  // becomes two spaces, so "Bcc:" stays inside the From line.
  EXPECT_NE(received.find("X-Mailer: Mailer  .  \r\nFrom: Name  Bcc: spy@example.net "
                          "<me@example.com>\r\n"),
            std::string::npos)
      << received;
  // "Hello\nX-Evil: 1\r" becomes "Hello X-Evil: 1 ": one space for the LF and one for the trailing
  // CR.
  EXPECT_NE(received.find("Subject: Hello X-Evil: 1 \r\nDate: "), std::string::npos) << received;
}

// A host that drops every packet: the connect ends in the stored time-out
// instead of the system's limit of minutes. The black hole is a peer
// address behind a veth pair in a network namespace of the test's own.
TEST(QorSmtpSocketTest, ConnectToAHostThatDropsPacketsEndsInTheTimeout) {
#if defined(_WIN32)
  // fork, unshare and the ip tool are POSIX and Linux only.
  GTEST_SKIP() << "needs a private network namespace, which only the Linux build can make";
#else
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // The namespace is made in a child, so the test process keeps its own network; the child reports
  // over the pipe.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    char report[160];
    int length;
    // unshare(CLONE_NEWNET) needs privilege; without it the child reports SKIP instead of a
    // failure.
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
        // setTimeout comes before open here, because the connect itself must keep the stored
        // time-out.
        QorSmtpSocket client("10.200.0.2", 25);
        client.setTimeout(1000);
        client.open();
      } catch (int thrown) {
        code = thrown;
      }
      // The report is either "SKIP reason" or "code elapsed-ms", and the parent parses it with the
      // matching format.
      length =
          std::snprintf(report, sizeof report, "%d %lld", code, ScriptedSmtpPeer::ticks() - start);
    }
    ssize_t written = write(pipeEnds[1], report, length);
    // _exit leaves the child without running the test framework's exit handlers, which belong to
    // the parent.
    _exit(written == length ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  char report[160] = {};
  // One byte is left over, so the zero-filled report stays a C string for sscanf.
  ssize_t length = read(pipeEnds[0], report, sizeof report - 1);
  ::close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_GT(length, 0);
  std::string text(report, length);
  // A SKIP from the child becomes a skip in the parent, with the child's reason.
  if (text.compare(0, 5, "SKIP ") == 0) GTEST_SKIP() << text.substr(5);
  int code = 0;
  long long elapsed = 0;
  ASSERT_EQ(std::sscanf(report, "%d %lld", &code, &elapsed), 2) << text;
  // Code 4 is a failed connect; the time taken must be near the 1000 ms set, with up to another
  // 1000 ms of slack.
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
  // Called by the client through setBeforeEndOfMessage; it counts the calls and records whether
  // the final dot had already gone when the call came.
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

  // A send whose start matches heldBack waits up to 2 s for the socket to become readable; a null
  // or empty heldBack never matches.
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
      // The result of select is not checked: after 2 s the send goes ahead whether or not the
      // reset has come.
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
  // INTACT: the peer answered, even with a refusal; SILENT: nothing arrived within the time-out;
  // LOST: the connection was closed, reset or stalled.
  const int INTACT = QorSocket::WIRE_INTACT, SILENT = QorSocket::WIRE_SILENT,
            LOST = QorSocket::WIRE_LOST;
  const struct {
    const char* name;
    std::vector<Reply> replies;
    ScriptedSmtpPeer::Behaviour behaviour;
    int code;
    // The reply code to the failing step, or 0 when that step got none; earlier steps' replies do
    // not count.
    int lastReply;
    bool endSent;
    int wire;
    // The command at which a reset must be felt on the send, not on the receive of its reply.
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
    // A null heldBack leaves the sends unchanged, as a plain QorSmtpSocket would send them.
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
    // The callback runs exactly once when the dot goes out, and never otherwise.
    EXPECT_EQ(watch.calls, c.endSent ? 1 : 0) << c.name;
    // The callback is always called before the dot is sent.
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

namespace {

// Counts the sends of the connection; can be pointed at another port.
class CountingSocket : public QorSmtpSocket {
 public:
  using QorSmtpSocket::QorSmtpSocket;

  // sendMsg is const, so the counters are mutable.
  int sendMsg(const unsigned char* data, int length, int flags) const override {
    ++sends;
    if (length > largestSend) largestSend = length;
    return QorSmtpSocket::sendMsg(data, length, flags);
  }
  // Changes the port for the next open(), so one client can serve two peers in turn.
  void retarget(int newPort) { port = newPort; }
  Handle handle() const { return socketHandle; }

  mutable int sends = 0;
  mutable int largestSend = 0;
};

struct Outcome {
  int code = 0;
  std::string received;
  uint64_t size = 0;
  bool endSent = false;
  int wire = -1;
  int lastReply = -1;
  long long sendMs = 0;
  long long quitMs = 0;
  int sends = 0;
  int largestSend = 0;
  bool clientClosed = false;
};

// The files are not owned: the caller keeps them alive through deliver.
struct Delivery {
  std::vector<Reply> replies;
  std::vector<SmtpAttachment*> files;
  ScriptedSmtpPeer::Behaviour behaviour = ScriptedSmtpPeer::PLAY;
  int timeout = 5000;
  // Non-zero: the client's send buffer, so that a slow reader is felt.
  int sendBuffer = 0;
  Mail mail = FULL_MAIL;
};

// The program's order of calls with files set.
Outcome deliver(const Delivery& d) {
  // code stays 0 when sendMail returns; deliver fills every other field.
  Outcome out;
  ScriptedSmtpPeer peer(d.replies, FIRST_PORT, LAST_PORT, d.behaviour);
  EXPECT_NE(peer.getPort(), 0);
  {
    CountingSocket client("127.0.0.1", peer.getPort());
    client.setMailer("Zendrik ver.1.03");
    client.open();
    // Set after open, because the handle exists only then; a small buffer makes a slow reader hold
    // up the sends.
    if (d.sendBuffer > 0)
      setsockopt(client.handle(), SOL_SOCKET, SO_SNDBUF,
                 reinterpret_cast<const char*>(&d.sendBuffer), sizeof d.sendBuffer);
    client.setTimeout(d.timeout);
    client.setAttachments(d.files.data(), static_cast<int>(d.files.size()));
    long long start = ScriptedSmtpPeer::ticks();
    try {
      client.sendMail(d.mail.fromName, d.mail.fromAddress, d.mail.to, d.mail.subject, d.mail.body,
                      d.mail.cc, "");
    } catch (int code) {
      out.code = code;
    }
    out.sendMs = ScriptedSmtpPeer::ticks() - start;
    // The results are read before QUIT, so that QUIT cannot change them.
    out.size = client.messageSize();
    out.endSent = client.endOfMessageSent();
    out.wire = client.wireFailure();
    out.lastReply = client.lastReplyCode();
    out.sends = client.sends;
    out.largestSend = client.largestSend;
    client.setTimeout(1000);
    start = ScriptedSmtpPeer::ticks();
    client.quit();
    out.quitMs = ScriptedSmtpPeer::ticks() - start;
    client.close();
  }
  // Read after the client's block ends, when the peer has seen the client close or never will.
  out.clientClosed = peer.sawClientClose();
  out.received = peer.received();
  return out;
}

// EHLO_OK's SIZE would refuse the larger files.
const Reply EHLO_ROOMY = {"250-mail.example.net\r\n250-8BITMIME\r\n250 SIZE 100000000\r\n"};
// Greeting, EHLO, MAIL FROM, RCPT for To and for Cc, 354, 250 for the dot, and 221 for QUIT.
const std::vector<Reply> DELIVERED = {GREETING, EHLO_ROOMY, OK, OK, OK, GO_ON, OK, BYE};

// The message as the server keeps it: what came between DATA and the
// final dot, dot-stuffing undone.
std::string messageOf(const std::string& received) {
  // Returns empty when no terminator arrived; the CRLF before the terminator belongs to the
  // message.
  const size_t start = received.find("DATA\r\n") + 6;
  const size_t end = received.find("\r\n.\r\n", start);
  if (end == std::string::npos) return std::string();
  std::string message;
  for (size_t from = start; from < end + 2;) {
    const size_t next = received.find("\r\n", from) + 2;
    // A line starting with "." loses that one dot: "..\r\n" becomes ".\r\n", and "..dot first"
    // becomes ".dot first".
    message.append(received, from + (received[from] == '.' ? 1 : 0),
                   next - from - (received[from] == '.' ? 1 : 0));
    from = next;
  }
  return message;
}

// Checks the form of the boundary and puts "<b>" in its place.
std::string withBoundaryMarked(const std::string& text) {
  // The boundary is a fixed prefix followed by 24 lowercase hex digits; every use of it is
  // replaced.
  static const std::regex declared("boundary=\"(----=_Zendrik_[0-9a-f]{24})\"");
  std::smatch match;
  if (!std::regex_search(text, match, declared)) {
    ADD_FAILURE() << "no boundary in:\n" << text;
    return text;
  }
  const std::string boundary = match[1].str();
  std::string marked = text;
  for (size_t at; (at = marked.find(boundary)) != std::string::npos;)
    marked.replace(at, boundary.size(), "<b>");
  return marked;
}

}  // namespace

TEST(QorSmtpSocketTest, MultipartMessageByteForByte) {
  MemoryAttachment report("report.pdf", "abcd");
  MemoryAttachment empty("empty", "");
  Delivery d;
  d.replies = DELIVERED;
  // One file with 4 bytes, named .pdf, and one empty file without an extension; the expected
  // Content-Type follows each name.
  d.files = {&report, &empty};
  const Outcome out = deliver(d);
  ASSERT_EQ(out.code, 0);
  // The text part carries its own header and 7bit encoding; 4 bytes encode to 8 base64 characters;
  // the empty file has an empty body; after the closing boundary the dot follows with no added
  // blank line.
  EXPECT_EQ(withBoundaryMarked(withStampsMarked(out.received, "example.com")),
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
            "Content-Type: multipart/mixed;\r\n"
            " boundary=\"<b>\"\r\n"
            "\r\n"
            "This is a multi-part message in MIME format.\r\n"
            "--<b>\r\n"
            "Content-Type: text/plain; charset=iso-2022-jp\r\n"
            "Content-Transfer-Encoding: 7bit\r\n"
            "\r\n"
            "line one\r\n"
            "..dot first\r\n"
            "..\r\n"
            "last line\r\n"
            "\r\n"
            "\r\n"
            "--<b>\r\n"
            "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
            "Content-Disposition: attachment; filename*=UTF-8''report.pdf\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "\r\n"
            "YWJjZA==\r\n"
            "\r\n"
            "--<b>\r\n"
            "Content-Type: application/octet-stream; name=\"empty\"\r\n"
            "Content-Disposition: attachment; filename*=UTF-8''empty\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "\r\n"
            "\r\n"
            "--<b>--\r\n"
            ".\r\n"
            "QUIT\r\n");
}

// messageSize() is known before MAIL FROM and is what the server keeps,
// with and without files, whatever pieces the files are read in.
TEST(QorSmtpSocketTest, MessageSizeIsWhatArrives) {
  const struct {
    const char* name;
    std::vector<size_t> sizes;
    int readLimit;
  } cases[] = {
      {"text only", {}, INT_MAX},
      {"small files", {0, 1, 2, 3, 57, 58}, INT_MAX},
      {"a file in whole pieces", {300000}, INT_MAX},
      {"a file read a little at a time", {200003}, 1000},
  };
  for (const auto& c : cases) {
    std::vector<MemoryAttachment> files;
    for (size_t size : c.sizes)
      files.emplace_back("f" + std::to_string(size) + ".bin", patternBytes(size, size + 1));
    Delivery d;
    d.replies = DELIVERED;
    for (MemoryAttachment& file : files) {
      file.readLimit = c.readLimit;
      d.files.push_back(&file);
    }
    const Outcome out = deliver(d);
    ASSERT_EQ(out.code, 0) << c.name;
    const std::string message = messageOf(out.received);
    // messageSize() must match the bytes between DATA and the dot once dot-stuffing is undone.
    EXPECT_EQ(out.size, message.size()) << c.name;
    // Every line of a file but its last is a whole line of 76 characters.
    for (const MemoryAttachment& file : files) {
      size_t at = message.find("name*=UTF-8''" + file.name);
      ASSERT_NE(at, std::string::npos) << c.name;
      at = message.find("\r\n\r\n", at) + 4;
      const size_t end = message.find("\r\n--", at - 2);
      // A ceiling division by 78, one full line with its CRLF: every line before the last must be
      // exactly 76 characters.
      const size_t lines = (Base64Lines::encodedSize(file.bytes.size()) + 77) / 78;
      for (size_t line = 0; at < end; ++line) {
        const size_t crlf = message.find("\r\n", at);
        if (line + 1 < lines) {
          EXPECT_EQ(crlf - at, 76u) << c.name << " " << file.name;
        }
        at = crlf + 2;
      }
    }
  }
}

// The server's SIZE: a message with files above it fails before MAIL FROM;
// no limit, a limit of 0 or one that cannot be read lets it go, and a mail
// without files goes as it always has.
TEST(QorSmtpSocketTest, MessageAboveTheServersSizeFailsBeforeMailFrom) {
  const struct {
    const char* name;
    const char* ehlo;
    bool withFile;
    int code;
  } cases[] = {
      {"above", "250-mail.example.net\r\n250-SIZE 1000\r\n250 8BITMIME\r\n", true, 23},
      {"above, lower case", "250-mail.example.net\r\n250 size 2000\r\n", true, 23},
      {"far below", "250-mail.example.net\r\n250 SIZE 100000000\r\n", true, 0},
      {"no limit", "250-mail.example.net\r\n250 SIZE 0\r\n", true, 0},
      {"no number", "250-mail.example.net\r\n250 SIZE\r\n", true, 0},
      {"no SIZE", "250-mail.example.net\r\n250 8BITMIME\r\n", true, 0},
      {"no decimal number", "250-mail.example.net\r\n250 SIZE 10k\r\n", true, 0},
      {"no file", "250-mail.example.net\r\n250 SIZE 10\r\n", false, 0},
  };
  for (const auto& c : cases) {
    MemoryAttachment file("data.csv", patternBytes(3000));
    Delivery d;
    d.replies = {GREETING, {c.ehlo}, OK, OK, OK, GO_ON, OK, BYE};
    if (c.withFile) d.files = {&file};
    const Outcome out = deliver(d);
    EXPECT_EQ(out.code, c.code) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(out.size, messageOf(out.received).size()) << c.name;
    } else {
      // Only EHLO and then QUIT went out; the file was never read, and the last reply is EHLO's
      // 250.
      EXPECT_EQ(out.received, "EHLO example.com\r\nQUIT\r\n") << c.name;
      EXPECT_GT(out.size, 4000u) << c.name;
      EXPECT_EQ(out.lastReply, 250) << c.name;
      EXPECT_EQ(out.wire, QorSocket::WIRE_INTACT) << c.name;
      EXPECT_EQ(file.reads, 0) << c.name;
    }
  }
}

// A file that cannot be read as its size said leaves the message
// unfinished: no final dot, and the connection closed so that nothing,
// not even QUIT, can end it. The wire was not at fault.
TEST(QorSmtpSocketTest, UnreadableFileLeavesTheMessageUnfinished) {
  const struct {
    const char* name;
    size_t holds;
    uint64_t claims;
    long long failAt;
    bool secondFails;
  } cases[] = {
      {"read error at once", 100000, 100000, 0, false},
      {"read error after 200 KB", 500000, 500000, 200000, false},
      {"file shrank", 300000, 500000, -1, false},
      {"file grew", 500000, 300000, -1, false},
      {"file grew by one byte", 1000, 999, -1, false},
      {"second file unreadable", 1000, 1000, 0, true},
  };
  for (const auto& c : cases) {
    MemoryAttachment first("first.bin", patternBytes(c.holds));
    MemoryAttachment second("second.bin", patternBytes(c.holds));
    MemoryAttachment& failing = c.secondFails ? second : first;
    failing.claimed = c.claims;
    failing.failAt = c.failAt;
    Delivery d;
    d.replies = DELIVERED;
    d.files = {&first, &second};
    const Outcome out = deliver(d);
    EXPECT_EQ(out.code, 24) << c.name;
    EXPECT_FALSE(out.endSent) << c.name;
    EXPECT_EQ(out.wire, QorSocket::WIRE_INTACT) << c.name;
    // 354 is the last reply, because the failure comes while the message is being sent.
    EXPECT_EQ(out.lastReply, 354) << c.name;
    EXPECT_EQ(out.received.find("\r\n.\r\n"), std::string::npos) << c.name;
    // No QUIT goes out, since it would follow a message without its dot; quit() must return
    // quickly on the closed connection.
    EXPECT_EQ(out.received.find("QUIT"), std::string::npos) << c.name;
    EXPECT_LT(out.quitMs, 500) << c.name;
    EXPECT_TRUE(out.clientClosed) << c.name;
  }
}

// setAttachments serves the next sendMail only, however it ends: the mail
// after it is plain text again.
TEST(QorSmtpSocketTest, FilesAreForgottenAfterTheMail) {
  // Cc is empty in these mails, so there is only one RCPT to answer.
  const std::vector<Reply> delivered = {GREETING, EHLO_ROOMY, OK, OK, GO_ON, OK, BYE};
  const struct {
    const char* name;
    std::vector<Reply> replies;
    long long failAt;
    int code;
  } cases[] = {
      {"delivered", delivered, -1, 0},
      {"too large", {GREETING, {"250-mail.example.net\r\n250 SIZE 100\r\n"}, BYE}, -1, 23},
      {"greeting refused", {{"554 Go away\r\n"}, BYE}, -1, 5},
      {"file unreadable", delivered, 0, 24},
  };
  for (const auto& c : cases) {
    ScriptedSmtpPeer first(c.replies, FIRST_PORT, LAST_PORT);
    ScriptedSmtpPeer second(delivered, FIRST_PORT, LAST_PORT);
    ASSERT_NE(first.getPort(), 0);
    ASSERT_NE(second.getPort(), 0);
    MemoryAttachment file("a.txt", "text");
    file.failAt = c.failAt;
    SmtpAttachment* files[] = {&file};
    CountingSocket client("127.0.0.1", first.getPort());
    client.open();
    client.setTimeout(5000);
    client.setAttachments(files, 1);
    int code = 0;
    try {
      client.sendMail("", "me@example.com", "you@example.org", "", "x", "", "");
    } catch (int thrown) {
      code = thrown;
    }
    EXPECT_EQ(code, c.code) << c.name;
    client.quit();
    // The second mail goes to a fresh peer through a new open() on the same object; it must be
    // plain text, with no files left from before.
    client.retarget(second.getPort());
    client.open();
    client.setTimeout(5000);
    ASSERT_NO_THROW(client.sendMail("", "me@example.com", "you@example.org", "", "x", "", ""))
        << c.name;
    client.quit();
    client.close();
    first.received();
    const std::string received = second.received();
    // The body "x" must sit directly under a text/plain header, as in a mail that never had files.
    EXPECT_NE(received.find("Content-Type: text/plain; charset=iso-2022-jp\r\n\r\nx\r\n"),
              std::string::npos)
        << c.name;
    EXPECT_EQ(received.find("multipart"), std::string::npos) << c.name;
  }
}

// A file goes in chunks of many lines, one send each: a large file is a
// few dozen sends, not one per line (under TLS, one record per line).
TEST(QorSmtpSocketTest, FileLinesGoInChunks) {
  MemoryAttachment file("big.zip", patternBytes(2 * 1024 * 1024));
  Delivery d;
  d.replies = DELIVERED;
  d.files = {&file};
  const Outcome out = deliver(d);
  ASSERT_EQ(out.code, 0);
  // 2.8 MB of lines is 36000 lines.
  EXPECT_LT(out.sends, 80);
  EXPECT_GE(out.largestSend, 64 * 1024);
}

// Each chunk of a file restarts the time-out: a peer that keeps reading,
// however slowly, takes a file that needs several time-outs in all; one
// that stops reading still fails within one.
TEST(QorSmtpSocketTest, FileTimeOutFollowsProgress) {
  const int timeout = 600;
  {
    MemoryAttachment file("slow.bin", patternBytes(1024 * 1024));
    Delivery d;
    d.replies = DELIVERED;
    d.files = {&file};
    // A slow reader behind a 16 KiB send buffer makes each chunk wait; the whole file must take
    // over 1200 ms and still succeed.
    d.behaviour = ScriptedSmtpPeer::SLOW_READER;
    d.timeout = timeout;
    d.sendBuffer = 16 * 1024;
    const Outcome out = deliver(d);
    EXPECT_EQ(out.code, 0);
    EXPECT_TRUE(out.endSent);
    EXPECT_GT(out.sendMs, 2 * timeout) << "the line was not slow enough to tell";
  }
  {
    MemoryAttachment file("stalled.bin", patternBytes(8 * 1024 * 1024));
    Delivery d;
    d.replies = {GREETING, EHLO_ROOMY, OK, OK, OK, GO_ON};
    d.files = {&file};
    // A peer that stops reading fills the buffers; the file fails with 15 and LOST within one
    // time-out plus the margin.
    d.behaviour = ScriptedSmtpPeer::STALL;
    d.timeout = timeout;
    const Outcome out = deliver(d);
    EXPECT_EQ(out.code, 15);
    EXPECT_EQ(out.wire, QorSocket::WIRE_LOST);
    EXPECT_FALSE(out.endSent);
    // Margin as HostilePeersEndWithinTheTimeout's.
    EXPECT_LE(out.sendMs, timeout + 3000);
  }
}
