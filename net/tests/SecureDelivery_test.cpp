// Mails through QorSecureSmtpSocket to real TLS servers (scripts/smtpd.py,
// Python's aiosmtpd with STARTTLS or TLS from the first byte, and AUTH),
// whose certificates come from a test CA that the test adds to the machine
// Root store. Windows only: TLS is Schannel.
#include "QorSecureSmtpSocket.h"
#include "brannet.h"

#include "MemoryAttachment.h"
#include "ScriptedSmtpPeer.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <wincrypt.h>
#endif

namespace {

const char USER[] = "zendrik";
const char PASSWORD[] = "p4ss-w0rd";

std::string toJis(const std::string& sjis) {
  std::vector<unsigned char> out(4 * sjis.size() + 1);
  qornkf_sjis2jis(reinterpret_cast<const unsigned char*>(sjis.c_str()), out.data());
  return reinterpret_cast<const char*>(out.data());
}

std::string headerWord(const std::string& sjis) {
  std::string jis = toJis(sjis);
  std::vector<char> out(4 * ((jis.size() + 2) / 3) + 19);
  qorsmtp_base64_encode(jis.c_str(), out.data());
  return out.data();
}

int envPort(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : 0;
}

// One server of the fixture: its port and the folder it writes to.
struct Server {
  int port;
  std::string directory;

  static Server named(const char* stem) {
    std::string upper = stem;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Server server;
    server.port = envPort(("ZENDRIK_TLS_PORT_" + upper).c_str());
    server.directory = testfiles::fromEnvironment("ZENDRIK_TLS_DIR", std::string("/") + stem);
    return server;
  }

  std::string path(int number, const char* extension) const {
    return testfiles::messagePath(directory, number, extension);
  }

  int messageCount() const { return testfiles::messageCount(directory); }

  // How many EHLO commands reached the server.
  int ehloCount() const {
    std::string log;
    testfiles::readFile(directory + "/commands.log", log);
    int count = 0;
    for (size_t at = 0; (at = log.find("EHLO", at)) != std::string::npos; ++at) ++count;
    return count;
  }
};

class SecureDeliveryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
#if defined(_WIN32)
    // Trust the test CA as an administrator would: the machine's Root store.
    std::string der;
    if (!testfiles::readFile(testfiles::fromEnvironment("ZENDRIK_TLS_DIR", "/certs/ca.der"), der))
      return;
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (store == nullptr) return;
    caAdded = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                               reinterpret_cast<const BYTE*>(der.data()),
                                               static_cast<DWORD>(der.size()),
                                               CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
    CertCloseStore(store, 0);
#endif
  }

  void SetUp() override {
#if !defined(_WIN32)
    GTEST_SKIP() << "TLS is Windows' Schannel: this test runs under Wine only";
#endif
    ASSERT_NE(envPort("ZENDRIK_TLS_PORT_STARTTLS"), 0) << "run through ctest";
    ASSERT_TRUE(caAdded) << "the test CA could not be added to the Root store";
  }

  // Sends one mail; returns the thrown code, 0 on success; elapsed gets
  // the milliseconds of sendMail.
  int send(const Server& server, int security, const char* user, const char* password,
           const std::string& subject, const std::string& body, long long* elapsed = nullptr,
           int timeout = 10000, bool* revocationUnchecked = nullptr) {
    QorSecureSmtpSocket client("localhost", server.port);
    client.setMailer("Zendrik ver.1.03");
    client.setSecurity(security);
    client.setCredentials(user, password);
    client.setTimeout(timeout);
    client.open();
    client.setTimeout(timeout);
    int code = 0;
    long long start = ScriptedSmtpPeer::ticks();
    try {
      client.sendMail(headerWord("山田 太郎").c_str(), "sender@example.com", "receiver@example.org",
                      headerWord(subject).c_str(), toJis(body).c_str(), "", "");
    } catch (int thrown) {
      code = thrown;
    }
    if (elapsed != nullptr) *elapsed = ScriptedSmtpPeer::ticks() - start;
    if (revocationUnchecked != nullptr) *revocationUnchecked = client.revocationUnchecked();
    client.setTimeout(1000);
    client.quit();
    return code;
  }

  // The decoded message (Shift_JIS): headers up to the empty line, then the body.
  static void decoded(const Server& server, int number, std::string& headers, std::string& body) {
    std::string text;
    ASSERT_TRUE(testfiles::readFile(server.path(number, "txt"), text)) << number;
    size_t split = text.find("\n\n");
    ASSERT_NE(split, std::string::npos);
    headers = text.substr(0, split + 1);
    body = text.substr(split + 2);
  }

  static bool caAdded;
};

bool SecureDeliveryTest::caAdded = false;

const std::string BODY =
    "お疲れさまです。\r\n"
    "暗号化された接続で届くはずです。\r\n"
    ".で始まる行\r\n"
    "以上、よろしくお願いします。";

TEST_F(SecureDeliveryTest, JapaneseMailArrivesThroughEachSecurity) {
  const struct {
    const char* server;
    int security;
  } cases[] = {
      {"starttls", QorSecureSmtpSocket::SECURITY_STARTTLS},
      {"tls", QorSecureSmtpSocket::SECURITY_TLS},
  };
  for (const auto& c : cases) {
    Server server = Server::named(c.server);
    int before = server.messageCount();
    const std::string subject = std::string("暗号化テスト ") + c.server;
    ASSERT_EQ(send(server, c.security, USER, PASSWORD, subject, BODY), 0) << c.server;
    std::string headers, body;
    decoded(server, before + 1, headers, body);
    EXPECT_EQ(headers,
              "From-Name: 山田 太郎\n"
              "From-Address: sender@example.com\n"
              "To: receiver@example.org\n"
              "Cc: \n"
              "Subject: " +
                  subject + "\n")
        << c.server;
    EXPECT_EQ(body, BODY + "\r\n\r\n") << c.server;
  }
}

// Far more than one TLS record: the message is split into records and
// arrives whole.
TEST_F(SecureDeliveryTest, LargeBodyArrivesWhole) {
  std::string body;
  for (int i = 0; body.size() < 150 * 1024; ++i)
    body += std::to_string(i) + " 行目：大きな本文を何通ものレコードに分けて送ります。\r\n";
  body += "終わり";
  for (const char* name : {"starttls", "tls"}) {
    Server server = Server::named(name);
    int before = server.messageCount();
    int security =
        name[0] == 's' ? QorSecureSmtpSocket::SECURITY_STARTTLS : QorSecureSmtpSocket::SECURITY_TLS;
    ASSERT_EQ(send(server, security, USER, PASSWORD, "large", body), 0) << name;
    std::string headers, text;
    decoded(server, before + 1, headers, text);
    EXPECT_EQ(text.size(), body.size() + 4) << name;
    EXPECT_TRUE(text == body + "\r\n\r\n") << name;
  }
}

// A file far larger than a TLS record and a Bcc go inside TLS as over a
// plain connection: the envelope holds the Bcc, Python reads the file back.
TEST_F(SecureDeliveryTest, FileAndBccArriveInsideTls) {
  for (const char* name : {"starttls", "tls"}) {
    Server server = Server::named(name);
    int before = server.messageCount();
    MemoryAttachment file(u8"月次報告（１２月）.pdf", patternBytes(1024 * 1024 + 3, 11));
    SmtpAttachment* files[] = {&file};
    QorSecureSmtpSocket client("localhost", server.port);
    client.setSecurity(name[0] == 's' ? QorSecureSmtpSocket::SECURITY_STARTTLS
                                      : QorSecureSmtpSocket::SECURITY_TLS);
    client.setCredentials(USER, PASSWORD);
    client.setTimeout(10000);
    client.open();
    client.setTimeout(10000);
    client.setAttachments(files, 1);
    ASSERT_NO_THROW(client.sendMail("", "sender@example.com", "receiver@example.org", "file",
                                    toJis(BODY).c_str(), "", "hidden@example.net"))
        << name;
    client.quit();

    std::string envelope, listing, bytes, message;
    ASSERT_TRUE(testfiles::readFile(server.path(before + 1, "env"), envelope)) << name;
    EXPECT_EQ(envelope,
              "MAIL FROM: sender@example.com\n"
              "RCPT TO: receiver@example.org\nRCPT TO: hidden@example.net\n")
        << name;
    ASSERT_TRUE(testfiles::readFile(server.path(before + 1, "eml"), message)) << name;
    EXPECT_EQ(client.messageSize(), message.size()) << name;
    EXPECT_EQ(message.find("hidden@"), std::string::npos) << name;
    ASSERT_TRUE(testfiles::readFile(server.path(before + 1, "files"), listing)) << name;
    const std::string hex = testfiles::toHex(file.name);
    EXPECT_EQ(listing, hex + "\t" + hex + "\tapplication/pdf\t1048579\n") << name;
    ASSERT_TRUE(testfiles::readFile(server.path(before + 1, "file-1"), bytes)) << name;
    EXPECT_TRUE(bytes == file.bytes) << name;
    std::string headers, text;
    decoded(server, before + 1, headers, text);
    EXPECT_EQ(text, BODY + "\r\n\r\n") << name;
  }
}

// Each failure ends within the time-out with its code; after a certificate
// failure not even EHLO reaches the server, after a refused password no mail.
TEST_F(SecureDeliveryTest, Failures) {
  const int timeout = 3000;
  const struct {
    const char* name;
    const char* server;
    int security;
    const char* password;
    int code;
    bool ehloAllowed;
  } cases[] = {
      {"wrong password", "starttls", QorSecureSmtpSocket::SECURITY_STARTTLS, "wrong", 19, true},
      {"wrong password, TLS from the first byte", "tls", QorSecureSmtpSocket::SECURITY_TLS, "wrong",
       19, true},
      {"self-signed certificate in no store", "selfsigned", QorSecureSmtpSocket::SECURITY_TLS,
       PASSWORD, 17, false},
      {"certificate for another host name", "otherhost", QorSecureSmtpSocket::SECURITY_TLS,
       PASSWORD, 17, false},
  };
  for (const auto& c : cases) {
    Server server = Server::named(c.server);
    ASSERT_NE(server.port, 0) << c.name;
    int messages = server.messageCount();
    int ehlos = server.ehloCount();
    long long elapsed = 0;
    EXPECT_EQ(send(server, c.security, USER, c.password, "x", "x", &elapsed, timeout), c.code)
        << c.name;
    EXPECT_LE(elapsed, timeout + 1000) << c.name;
    EXPECT_EQ(server.messageCount(), messages) << c.name;
    if (!c.ehloAllowed) {
      EXPECT_EQ(server.ehloCount(), ehlos) << c.name;
    }
  }
}

// Revocation is checked against the CRL the certificate names: a revoked
// certificate fails like an untrusted one. (Wine applies a CRL only when it
// has just fetched it: the revoked server is asked once per run, and the
// CRL's address is new on every run.) A
// revocation server that cannot be reached, or that never answers, does not
// stop the mail; the client says the check was left open.
TEST_F(SecureDeliveryTest, RevokedCertificateFails17AndAnUnreachableCrlIsASoftFail) {
  const int timeout = 3000;
  const struct {
    const char* server;
    int code;
    bool unchecked;
  } cases[] = {
      {"revoked", 17, false},
      {"crloffline", 0, true},
      {"crlsilent", 0, true},
  };
  for (const auto& c : cases) {
    Server server = Server::named(c.server);
    ASSERT_NE(server.port, 0) << c.server;
    int messages = server.messageCount();
    int ehlos = server.ehloCount();
    long long elapsed = 0;
    bool unchecked = !c.unchecked;
    EXPECT_EQ(send(server, QorSecureSmtpSocket::SECURITY_TLS, USER, PASSWORD, "x", "x", &elapsed,
                   timeout, &unchecked),
              c.code)
        << c.server;
    // The silent revocation server holds the check for one time-out.
    EXPECT_LE(elapsed, 2 * timeout + 1000) << c.server;
    if (c.code == 0) {
      EXPECT_EQ(server.messageCount(), messages + 1) << c.server;
      EXPECT_EQ(unchecked, c.unchecked) << c.server;
    } else {
      EXPECT_EQ(server.messageCount(), messages) << c.server;
      EXPECT_EQ(server.ehloCount(), ehlos) << c.server;
    }
  }
}

// Connections lost under TLS at every step (tls_fault_peers.py): the step
// got no reply, whatever came before it. A record of ours that no longer
// gets out whole breaks TLS (16); a handshake the network cut short is no
// refusal. Before TLS, a 454 to STARTTLS is a reply like any other.
TEST_F(SecureDeliveryTest, ConnectionLostAtEveryStep) {
  const int base = envPort("ZENDRIK_TLS_FAULTS_PORT");
  ASSERT_NE(base, 0) << "run through ctest";
  const int TLS = QorSecureSmtpSocket::SECURITY_TLS;
  const int STARTTLS = QorSecureSmtpSocket::SECURITY_STARTTLS;
  const int INTACT = QorSocket::WIRE_INTACT, LOST = QorSocket::WIRE_LOST;
  // Far more than the buffers of both ends hold.
  std::string large;
  while (large.size() < 8u * 1024 * 1024) large += std::string(76, 'x') + "\r\n";
  const struct {
    const char* name;
    int port;  // past the base
    int security;
    bool largeBody;
    int code;
    int lastReply;
    bool endSent;
    int wire;
    bool tlsUp;
  } cases[] = {
      {"reset in the handshake", 0, TLS, false, 16, 0, false, LOST, false},
      {"reset at EHLO", 1, TLS, false, 11, 0, false, LOST, true},
      {"reset at MAIL", 2, TLS, false, 12, 0, false, LOST, true},
      {"reset at RCPT", 3, TLS, false, 13, 0, false, LOST, true},
      {"reset at DATA", 4, TLS, false, 14, 0, false, LOST, true},
      {"reset behind 354 while the message goes out", 5, TLS, true, 16, 0, false, LOST, true},
      {"stall behind 354", 6, TLS, true, 16, 0, false, LOST, true},
      {"reset at the final dot", 7, TLS, false, 15, 0, true, LOST, true},
      {"454 to STARTTLS", 8, STARTTLS, false, 18, 454, false, INTACT, false},
      {"reset at STARTTLS", 9, STARTTLS, false, 18, 0, false, LOST, false},
  };
  const int timeout = 3000;
  for (const auto& c : cases) {
    QorSecureSmtpSocket client("localhost", base + c.port);
    client.setSecurity(c.security);
    client.setTimeout(timeout);
    client.open();
    client.setTimeout(timeout);
    int code = 0;
    try {
      client.sendMail("", "sender@example.com", "receiver@example.org", "x",
                      c.largeBody ? large.c_str() : "x", "", "");
    } catch (int thrown) {
      code = thrown;
    }
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(client.lastReplyCode(), c.lastReply) << c.name;
    EXPECT_EQ(client.endOfMessageSent(), c.endSent) << c.name;
    EXPECT_EQ(client.wireFailure(), c.wire) << c.name;
    EXPECT_EQ(client.tlsEstablished(), c.tlsUp) << c.name;
    client.setTimeout(500);
    client.quit();
  }
}

}  // namespace
