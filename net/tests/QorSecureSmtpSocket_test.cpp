// QorSecureSmtpSocket against scripted peers: authentication on a plain
// connection, the plain dialogue unchanged, and every failure of the
// security ending the attempt with nothing more sent in clear.
#include "QorSecureSmtpSocket.h"

#include "MemoryAttachment.h"
#include "ScriptedSmtpPeer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each scripted peer takes a port from this range; the tests treat a port of 0 as failure.
const int FIRST_PORT = 25130;
const int LAST_PORT = 25149;

typedef ScriptedSmtpPeer::Reply Reply;

const Reply GREETING = {"220 mail.example.net ESMTP\r\n"};
const Reply EHLO_PLAIN = {"250-mail.example.net\r\n250 8BITMIME\r\n"};
// EHLO_AUTH offers LOGIN and PLAIN, EHLO_LOGIN offers only LOGIN in the AUTH= form, and EHLO_TLS
// offers STARTTLS with PLAIN.
const Reply EHLO_AUTH = {"250-mail.example.net\r\n250-AUTH LOGIN PLAIN\r\n250 8BITMIME\r\n"};
const Reply EHLO_LOGIN = {"250-mail.example.net\r\n250 AUTH=LOGIN\r\n"};
const Reply EHLO_TLS = {"250-mail.example.net\r\n250-STARTTLS\r\n250 AUTH PLAIN\r\n"};
const Reply OK = {"250 OK\r\n"};
const Reply GO_ON = {"354 go on\r\n"};
const Reply BYE = {"221 Bye\r\n"};
const Reply AUTH_OK = {"235 2.7.0 Authentication successful\r\n"};
const Reply MORE = {"334 VXNlcm5hbWU6\r\n"};

struct Attempt {
  int security;
  const char* user;
  const char* password;
};

// The program's order of calls; returns the code thrown (0 when none) and
// what the peer received; elapsed gets the milliseconds of sendMail.
template <class Client>
int converse(const std::vector<Reply>& replies, const Attempt& attempt, std::string& received,
             long long* elapsed = nullptr,
             ScriptedSmtpPeer::Behaviour behaviour = ScriptedSmtpPeer::PLAY, int timeout = 5000) {
  ScriptedSmtpPeer peer(replies, FIRST_PORT, LAST_PORT, behaviour);
  EXPECT_NE(peer.getPort(), 0);
  int thrown = 0;
  {
    Client client("127.0.0.1", peer.getPort());
    client.setMailer("Zendrik ver.1.03");
    client.setTimeout(timeout);
    client.open();
    client.setTimeout(timeout);
    long long start = ScriptedSmtpPeer::ticks();
    // Failures arrive as thrown int codes. The code is kept, and the client still quits
    // afterwards.
    try {
      client.sendMail("", "me@example.com", "you@example.org", "Hello", "body", "", "");
    } catch (int code) {
      thrown = code;
    }
    if (elapsed != nullptr) *elapsed = ScriptedSmtpPeer::ticks() - start;
    // A short time-out bounds quit() when the script has no reply left for it.
    client.setTimeout(1000);
    client.quit();
  }
  // Read only after the block, once the client's lifetime has ended.
  received = peer.received();
  return thrown;
}

// QorSmtpSocket's calls, with security and credentials set first.
class Configured : public QorSecureSmtpSocket {
 public:
  // converse builds its client from host and port alone, so the settings travel through the static
  // current, which secureConverse sets just before the call.
  Configured(const char* host, int port) : QorSecureSmtpSocket(host, port) {
    setSecurity(current.security);
    setCredentials(current.user, current.password);
  }
  static Attempt current;
};
Attempt Configured::current = {QorSecureSmtpSocket::SECURITY_NONE, nullptr, nullptr};

int secureConverse(const std::vector<Reply>& replies, const Attempt& attempt, std::string& received,
                   long long* elapsed = nullptr,
                   ScriptedSmtpPeer::Behaviour behaviour = ScriptedSmtpPeer::PLAY,
                   int timeout = 5000) {
  Configured::current = attempt;
  return converse<Configured>(replies, attempt, received, elapsed, behaviour, timeout);
}

// Can be pointed at another peer between two mails.
class Retargetable : public QorSecureSmtpSocket {
 public:
  using QorSecureSmtpSocket::QorSecureSmtpSocket;
  // Changes the port member of the base class, which the next open() connects to.
  void retarget(int newPort) { port = newPort; }
};

// Date and Message-ID differ per mail: cut them out to compare the rest.
std::string withoutStamps(std::string text) {
  for (const char* name : {"Date: ", "Message-ID: "}) {
    size_t at = text.find(std::string("\r\n") + name);
    // Erases from just after the CRLF in front of the header through the end of its line, CRLF
    // included, so "a\r\nDate: x\r\nb" becomes "a\r\nb". Only the first match is removed, and a
    // header at the very start is not matched.
    if (at != std::string::npos) text.erase(at + 2, text.find("\r\n", at + 2) + 2 - (at + 2));
  }
  return text;
}

// The commands that follow EHLO, and any AUTH, in every delivered mail.
const char* const MAIL_AFTER_EHLO =
    "MAIL FROM:<me@example.com>\r\n"
    "RCPT TO:<you@example.org>\r\n"
    "DATA\r\n";

TEST(QorSecureSmtpSocketTest, WithoutSecurityOrUserTheDialogueIsQorSmtpSocketsByteForByte) {
  const std::vector<Reply> replies = {GREETING, EHLO_AUTH, OK, OK, GO_ON, OK, BYE};
  std::string plain, secure;
  // The plain socket gets an empty Attempt. The secure socket gets no security and an empty user
  // with a password, which must not start AUTH even though the server offers it.
  ASSERT_EQ(converse<QorSmtpSocket>(replies, {}, plain), 0);
  ASSERT_EQ(secureConverse(replies, {QorSecureSmtpSocket::SECURITY_NONE, "", "x"}, secure), 0);
  EXPECT_EQ(withoutStamps(secure), withoutStamps(plain));
  // 18 is the length of the EHLO line, whose name matches the sender's domain.
  EXPECT_EQ(plain.compare(0, 18, "EHLO example.com\r\n"), 0) << plain;
  EXPECT_EQ(plain.find("AUTH"), std::string::npos);
}

TEST(QorSecureSmtpSocketTest, AuthenticationAfterEhlo) {
  const struct {
    const char* name;
    std::vector<Reply> replies;
    const char* sent;  // between EHLO and MAIL FROM
  } cases[] = {
      {"PLAIN when offered",
       {GREETING, EHLO_AUTH, AUTH_OK, OK, OK, GO_ON, OK, BYE},
       "AUTH PLAIN AHRpbQB0YW5zdGFhZnRhbnN0YWFm\r\n"},
      {"else LOGIN",
       {GREETING, EHLO_LOGIN, MORE, MORE, AUTH_OK, OK, OK, GO_ON, OK, BYE},
       "AUTH LOGIN\r\ndGlt\r\ndGFuc3RhYWZ0YW5zdGFhZg==\r\n"},
  };
  // PLAIN is chosen when it is offered next to LOGIN. With only AUTH=LOGIN, the user and the
  // password go in two steps, each answered by MORE.
  for (const auto& c : cases) {
    std::string received;
    EXPECT_EQ(
        secureConverse(c.replies, {QorSecureSmtpSocket::SECURITY_NONE, "tim", "tanstaaftanstaaf"},
                       received),
        0)
        << c.name;
    // The comparison runs up to the X-Mailer header, past DATA, so the changing stamps do not
    // matter.
    EXPECT_EQ(received.substr(0, received.find("X-Mailer")),
              std::string("EHLO example.com\r\n") + c.sent + MAIL_AFTER_EHLO)
        << c.name;
  }
}

TEST(QorSecureSmtpSocketTest, AuthenticationRefusedFails19) {
  const Reply refused = {"535 5.7.8 Authentication credentials invalid\r\n"};
  const struct {
    const char* name;
    std::vector<Reply> replies;
    const char* lastSent;
  } cases[] = {
      {"wrong password, PLAIN",
       {GREETING, EHLO_AUTH, refused, BYE},
       "AUTH PLAIN AHRpbQB3cm9uZw==\r\n"},
      {"wrong password, LOGIN", {GREETING, EHLO_LOGIN, MORE, MORE, refused, BYE}, "d3Jvbmc=\r\n"},
      {"LOGIN refused at once", {GREETING, EHLO_LOGIN, refused, BYE}, "AUTH LOGIN\r\n"},
      {"no mechanism we speak",
       {GREETING, {"250-x\r\n250 AUTH CRAM-MD5\r\n"}, BYE},
       "EHLO example.com\r\n"},
      {"no AUTH at all", {GREETING, EHLO_PLAIN, BYE}, "EHLO example.com\r\n"},
  };
  for (const auto& c : cases) {
    std::string received;
    // 19 is ERR_AUTH. The last two rows show that credentials the server cannot take fail the mail
    // instead of letting it go out unauthenticated.
    EXPECT_EQ(
        secureConverse(c.replies, {QorSecureSmtpSocket::SECURITY_NONE, "tim", "wrong"}, received),
        19)
        << c.name;
    // The failed step must be the last command before the QUIT that converse sends.
    std::string last = std::string(c.lastSent) + "QUIT\r\n";
    ASSERT_GE(received.size(), last.size()) << c.name;
    EXPECT_EQ(received.substr(received.size() - last.size()), last) << c.name;
    EXPECT_EQ(received.find("MAIL FROM"), std::string::npos) << c.name;
  }
}

// A failure of the security ends the attempt: nothing more in clear, not
// even QUIT, and within the time-out. The native build has no TLS and says
// so at once, before sending anything.
TEST(QorSecureSmtpSocketTest, SecurityFailuresSendNothingMoreInClear) {
  const int timeout = 2000;
  const int STARTTLS = QorSecureSmtpSocket::SECURITY_STARTTLS;
  const int TLS = QorSecureSmtpSocket::SECURITY_TLS;
  // Whether this build has TLS decides which half of each case applies.
  const bool tls = QorSecureSmtpSocket::tlsAvailable();
  const struct {
    const char* name;
    int security;
    std::vector<Reply> replies;
    ScriptedSmtpPeer::Behaviour behaviour;
    int code;
    const char* clearText;  // all the peer may receive in clear
    bool handshakeBehind;   // a client hello may follow the clear text
  } cases[] = {
      {"STARTTLS not offered",
       STARTTLS,
       {GREETING, EHLO_AUTH},
       ScriptedSmtpPeer::PLAY,
       18,
       "EHLO example.com\r\n",
       false},
      {"STARTTLS refused",
       STARTTLS,
       {GREETING, EHLO_TLS, {"454 4.7.0 TLS not available\r\n"}},
       ScriptedSmtpPeer::PLAY,
       18,
       "EHLO example.com\r\nSTARTTLS\r\n",
       false},
      {"dropped during the handshake",
       STARTTLS,
       {GREETING, EHLO_TLS, {"220 Go ahead\r\n"}},
       ScriptedSmtpPeer::CLOSE_AFTER,
       16,
       "EHLO example.com\r\nSTARTTLS\r\n",
       true},
      {"plain-text server, TLS from the first byte",
       TLS,
       {GREETING},
       ScriptedSmtpPeer::PLAY,
       16,
       "",
       true},
      {"dropped at once, TLS from the first byte",
       TLS,
       {},
       ScriptedSmtpPeer::CLOSE_AT_ONCE,
       16,
       "",
       true},
  };
  for (const auto& c : cases) {
    std::string received;
    long long elapsed = 0;
    int code = secureConverse(c.replies, {c.security, "tim", "secret"}, received, &elapsed,
                              c.behaviour, timeout);
    // Without TLS, every case fails with ERR_TLS before any byte is sent.
    if (!tls) {
      EXPECT_EQ(code, 16) << c.name;
      EXPECT_EQ(received, "") << c.name;
      continue;
    }
    // 18 is ERR_STARTTLS, for an offer that is missing or refused; 16 is ERR_TLS, for a handshake
    // that cannot finish.
    EXPECT_EQ(code, c.code) << c.name;
    // One second of slack over the time-out.
    EXPECT_LE(elapsed, timeout + 1000) << c.name;
    std::string clear = c.clearText;
    EXPECT_EQ(received.substr(0, clear.size()), clear) << c.name;
    // Whatever follows the allowed clear text; min keeps substr in range when less than that
    // arrived.
    std::string rest = received.substr(std::min(clear.size(), received.size()));
    if (c.handshakeBehind && !rest.empty())
      EXPECT_EQ(rest.compare(0, 2, "\x16\x03"), 0) << c.name;  // a TLS handshake record
    else
      EXPECT_EQ(rest, "") << c.name;
    // No later command, and not the user name, may appear after the clear text.
    for (const char* word : {"QUIT", "MAIL", "AUTH", "tim"})
      EXPECT_EQ(rest.find(word), std::string::npos) << c.name << ": " << word;
  }
}

// The secure socket runs its own dialogue: Bcc, files, the server's SIZE
// (checked before the login: a mail that cannot go needs none) and a file
// that cannot be read go as with QorSmtpSocket, and the files serve one
// mail only.
TEST(QorSecureSmtpSocketTest, BccAndFilesAsQorSmtpSocket) {
  // With SIZE 100000, the 1000-byte file goes, while the 200000-byte one fails with 23 right after
  // EHLO, before any AUTH.
  const Reply ehlo = {"250-mail.example.net\r\n250-AUTH PLAIN\r\n250 SIZE 100000\r\n"};
  const std::vector<Reply> delivered = {GREETING, ehlo, AUTH_OK, OK, OK, OK, GO_ON, OK, BYE};
  const struct {
    const char* name;
    std::vector<Reply> replies;
    size_t fileSize;
    long long failAt;
    int code;
    const char* sent;  // the beginning of what the peer receives
  } cases[] = {
      {"delivered", delivered, 1000, -1, 0,
       "EHLO example.com\r\nAUTH PLAIN AHRpbQBzZWNyZXQ=\r\nMAIL FROM:<me@example.com>\r\n"
       "RCPT TO:<you@example.org>\r\nRCPT TO:<hidden@example.net>\r\nDATA\r\n"},
      {"above SIZE", {GREETING, ehlo, BYE}, 200000, -1, 23, "EHLO example.com\r\nQUIT\r\n"},
      {"unreadable", delivered, 1000, 0, 24, "EHLO example.com\r\nAUTH PLAIN"},
  };
  for (const auto& c : cases) {
    ScriptedSmtpPeer first(c.replies, FIRST_PORT, LAST_PORT);
    // The second peer gets a mail with no files set, to show the attachment did not carry over
    // from the first mail.
    ScriptedSmtpPeer second({GREETING, EHLO_PLAIN, OK, OK, GO_ON, OK, BYE}, FIRST_PORT, LAST_PORT);
    ASSERT_NE(first.getPort(), 0);
    ASSERT_NE(second.getPort(), 0);
    MemoryAttachment file("data.bin", patternBytes(c.fileSize));
    // With failAt 0, the very first read fails.
    file.failAt = c.failAt;
    SmtpAttachment* files[] = {&file};
    int code = 0;
    {
      Retargetable client("127.0.0.1", first.getPort());
      client.setCredentials("tim", "secret");
      client.open();
      client.setTimeout(5000);
      client.setAttachments(files, 1);
      try {
        client.sendMail("", "me@example.com", "you@example.org", "Hello", "body", "",
                        "hidden@example.net");
      } catch (int thrown) {
        code = thrown;
      }
      // A failure must never be reported after the end of the message went out.
      EXPECT_FALSE(client.endOfMessageSent() && code != 0) << c.name;
      EXPECT_EQ(client.wireFailure(), QorSocket::WIRE_INTACT) << c.name;
      const long long start = ScriptedSmtpPeer::ticks();
      client.quit();
      // In each case, quit() must return within half a second.
      EXPECT_LT(ScriptedSmtpPeer::ticks() - start, 500) << c.name;
      client.close();
      // Closed and pointed at the second peer, the same client object sends another mail.
      client.retarget(second.getPort());
      client.open();
      client.sendMail("", "me@example.com", "you@example.org", "Hello", "body", "", "");
      client.quit();
    }
    EXPECT_EQ(code, c.code) << c.name;
    const std::string received = first.received();
    EXPECT_EQ(received.compare(0, std::strlen(c.sent), c.sent), 0) << c.name << ":\n" << received;
    const size_t data = received.find("DATA\r\n");
    if (c.code == 0) {
      EXPECT_NE(received.find("multipart/mixed", data), std::string::npos) << c.name;
      EXPECT_EQ(received.find("hidden", data), std::string::npos) << c.name;
    }
    // With an unreadable file, neither the end-of-data line nor QUIT goes out.
    if (c.code == 24) {
      EXPECT_EQ(received.find("\r\n.\r\n"), std::string::npos) << c.name;
      EXPECT_EQ(received.find("QUIT"), std::string::npos) << c.name;
    }
    EXPECT_EQ(second.received().find("multipart"), std::string::npos) << c.name;
  }
}

TEST(QorSecureSmtpSocketTest, SettingsAndCodes) {
  QorSecureSmtpSocket client("127.0.0.1", 25);
  EXPECT_EQ(client.getSecurity(), QorSecureSmtpSocket::SECURITY_NONE);
  client.setSecurity(QorSecureSmtpSocket::SECURITY_STARTTLS);
  EXPECT_EQ(client.getSecurity(), QorSecureSmtpSocket::SECURITY_STARTTLS);
  // The time-out defaults to 10000 milliseconds.
  EXPECT_EQ(client.getTimeout(), 10000);
  EXPECT_EQ(int(QorSocket::ERR_TLS), 16);
  EXPECT_EQ(int(QorSocket::ERR_CERTIFICATE), 17);
  EXPECT_EQ(int(QorSocket::ERR_STARTTLS), 18);
  EXPECT_EQ(int(QorSocket::ERR_AUTH), 19);
#if defined(_WIN32)
  // Only Windows builds have TLS.
  EXPECT_TRUE(QorSecureSmtpSocket::tlsAvailable());
#else
  EXPECT_FALSE(QorSecureSmtpSocket::tlsAvailable());
#endif
}

}  // namespace
