// AUTH XOAUTH2 against scripted peers: the token goes only to a server
// that offers the mechanism, a JSON challenge is closed with an empty line,
// and the refusals are code 19 like any other login.
// The peer first: it brings winsock2.h, which must come before windows.h.
#include "ScriptedSmtpPeer.h"

#include "QorSecureSmtpSocket.h"
#include "XOAuth2Login.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The port range handed to each ScriptedSmtpPeer; converse connects to whatever port getPort()
// reports.
const int FIRST_PORT = 25440;
const int LAST_PORT = 25459;

typedef ScriptedSmtpPeer::Reply Reply;

// In the case tables these follow the client's steps in order. For example AUTH_OK answers AUTH,
// the two OKs answer MAIL FROM and RCPT TO, GO_ON answers DATA, the last OK answers the end of the
// mail, and BYE answers QUIT.
const Reply GREETING = {"220 mail.example.net ESMTP\r\n"};
const Reply EHLO_XOAUTH2 = {
    "250-mail.example.net\r\n250-AUTH LOGIN XOAUTH2\r\n250 SIZE 35882577\r\n"};
const Reply OK = {"250 OK\r\n"};
const Reply GO_ON = {"354 go on\r\n"};
const Reply BYE = {"221 Bye\r\n"};
const Reply AUTH_OK = {"235 2.7.0 Accepted\r\n"};
const Reply REFUSED = {"535 5.7.8 Username and Password not accepted\r\n"};
// base64 of {"status":"401","schemes":"bearer","scope":"https://mail.google.com/"}
const Reply CHALLENGE = {
    "334 "
    "eyJzdGF0dXMiOiI0MDEiLCJzY2hlbWVzIjoiYmVhcmVyIiwic2NvcGUiOiJodHRwczovL21haWwuZ29vZ2xlLmNvbS8ifQ"
    "==\r\n"};

const char* const TOKEN = "ya29.a0AfH6SM-token";
// base64("user=tim@example.com\x01auth=Bearer ya29.a0AfH6SM-token\x01\x01")
const char* const INITIAL =
    "dXNlcj10aW1AZXhhbXBsZS5jb20BYXV0aD1CZWFyZXIgeWEyOS5hMEFmSDZTTS10b2tlbgEB";

// The program's order of calls with a bearer token; returns the code thrown.
int converse(const std::vector<Reply>& replies, std::string& received) {
  ScriptedSmtpPeer peer(replies, FIRST_PORT, LAST_PORT);
  EXPECT_NE(peer.getPort(), 0);
  int thrown = 0;
  {
    QorSecureSmtpSocket client("127.0.0.1", peer.getPort());
    client.setMailer("Zendrik ver.1.03");
    client.setSecurity(QorSecureSmtpSocket::SECURITY_NONE);
    client.setBearerToken("tim@example.com", TOKEN);
    client.setTimeout(5000);
    client.open();
    // The timeout is set again after open(). quit() below runs with a short 1000 ms timeout and is
    // reached after a refusal too, which is why refused cases expect QUIT.
    client.setTimeout(5000);
    try {
      client.sendMail("", "me@example.com", "you@example.org", "Hello", "body", "", "");
    } catch (int code) {
      // A refusal surfaces as an int thrown from sendMail; thrown stays 0 when the mail went
      // through.
      thrown = code;
    }
    client.setTimeout(1000);
    client.quit();
  }
  // Read only after the inner block has destroyed the client.
  received = peer.received();
  return thrown;
}

}  // namespace

// A null user and token give the same layout as the full call, with empty fields.
TEST(XOAuth2Login, InitialResponse) {
  EXPECT_EQ(XOAuth2Login::initialResponse("tim@example.com", TOKEN), INITIAL);
  // base64("user=\x01auth=Bearer \x01\x01")
  EXPECT_EQ(XOAuth2Login::initialResponse(nullptr, nullptr), "dXNlcj0BYXV0aD1CZWFyZXIgAQE=");
}

// The last two cases require the mechanism as a whole word inside an AUTH line: XOAUTH does not
// count, nor does XOAUTH2 on a line of its own. The JSON challenge is answered with an empty line,
// and then the refusal follows.
TEST(XOAuth2Login, Dialogues) {
  const struct {
    const char* name;
    std::vector<Reply> replies;
    int thrown;
    std::string sent;  // between EHLO and MAIL FROM or QUIT
  } cases[] = {
      {"accepted",
       {GREETING, EHLO_XOAUTH2, AUTH_OK, OK, OK, GO_ON, OK, BYE},
       0,
       std::string("AUTH XOAUTH2 ") + INITIAL + "\r\nMAIL FROM:<me@example.com>\r\n"},
      {"AUTH= form",
       {GREETING, {"250-x\r\n250 AUTH=PLAIN XOAUTH2\r\n"}, AUTH_OK, OK, OK, GO_ON, OK, BYE},
       0,
       std::string("AUTH XOAUTH2 ") + INITIAL + "\r\nMAIL FROM:<me@example.com>\r\n"},
      {"JSON challenge, then refused",
       {GREETING, EHLO_XOAUTH2, CHALLENGE, REFUSED, BYE},
       19,
       std::string("AUTH XOAUTH2 ") + INITIAL + "\r\n\r\nQUIT\r\n"},
      {"refused at once",
       {GREETING, EHLO_XOAUTH2, REFUSED, BYE},
       19,
       std::string("AUTH XOAUTH2 ") + INITIAL + "\r\nQUIT\r\n"},
      {"not offered",
       {GREETING, {"250-x\r\n250 AUTH LOGIN PLAIN XOAUTH\r\n"}, BYE},
       19,
       "QUIT\r\n"},
      {"no AUTH at all",
       {GREETING, {"250-x\r\n250-XOAUTH2\r\n250 8BITMIME\r\n"}, BYE},
       19,
       "QUIT\r\n"},
  };
  for (const auto& c : cases) {
    std::string received;
    EXPECT_EQ(converse(c.replies, received), c.thrown) << c.name;
    // The first line received must be EHLO. c.sent is compared only as a prefix of what follows
    // it, so later commands are not checked here.
    const size_t ehloEnd = received.find("\r\n") + 2;
    EXPECT_EQ(received.substr(0, ehloEnd), "EHLO example.com\r\n") << c.name;
    EXPECT_EQ(received.substr(ehloEnd, c.sent.size()), c.sent) << c.name;
    // A refused login must not go on to MAIL FROM, nor fall back to the LOGIN or PLAIN mechanisms
    // the server also offers.
    if (c.thrown != 0) {
      EXPECT_EQ(received.find("MAIL FROM"), std::string::npos) << c.name;
      EXPECT_EQ(received.find("AUTH LOGIN"), std::string::npos) << c.name;
      EXPECT_EQ(received.find("AUTH PLAIN"), std::string::npos) << c.name;
    }
    // When QUIT follows EHLO directly, no initial response may appear anywhere; both expected
    // responses in InitialResponse begin with dXNlcj.
    if (c.sent.compare(0, 4, "QUIT") == 0) {
      EXPECT_EQ(received.find("dXNlcj"), std::string::npos) << c.name;
    }
  }
}
