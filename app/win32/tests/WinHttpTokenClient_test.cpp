// The token client against a local HTTPS endpoint: a trusted certificate
// gets the form as sent, an untrusted one ends the post before any request
// reaches the server, an http address or nobody listening is
// "unreachable", and a raised cancel flag ends a post to a silent endpoint.
#include "win32/WinHttpTokenClient.h"

#include "platform/CancelFlag.h"
#include "signin/OAuthTokenSource.h"
#include "testing/TestThread.h"
#include "SilentListener.h"
#include "TestFiles.h"

#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// An unset variable, and text atoi cannot read, both give 0.
int envPort(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : 0;
}

// The server's log under ZENDRIK_TOKEN_DIR, one "METHOD path" line per request it received.
std::string requestsOf(const char* server) {
  std::string text;
  testfiles::readFile(
      testfiles::fromEnvironment("ZENDRIK_TOKEN_DIR", std::string("/") + server + "/requests.log"),
      text);
  return text;
}

class WinHttpTokenClientTest : public ::testing::Test {
 protected:
  // Runs once for the suite; any failed step leaves caAdded false, and SetUp then fails each test
  // with a message. Replacing an existing copy lets a rerun add the same CA again.
  static void SetUpTestSuite() {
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
  }

  void SetUp() override {
    ASSERT_NE(envPort("ZENDRIK_TOKEN_PORT_TRUSTED"), 0) << "run through ctest";
    ASSERT_TRUE(caAdded) << "the test CA could not be added to the Root store";
  }

  static std::string address(const char* scheme, const char* portVariable, const char* path) {
    return std::string(scheme) + "://localhost:" + std::to_string(envPort(portVariable)) + path;
  }

  static bool caAdded;
  // 10 s for each WinHTTP phase.
  WinHttpTokenClient client{10000};
};

bool WinHttpTokenClientTest::caAdded = false;

}  // namespace

// The server echoes the posted form and its content type in the body.
TEST_F(WinHttpTokenClientTest, TrustedEndpointGetsTheFormAndAnswers) {
  int status = 0;
  std::string body;
  ASSERT_EQ(client.post(address("https", "ZENDRIK_TOKEN_PORT_TRUSTED", "/token"),
                        "grant_type=refresh_token&refresh_token=r%2F1", status, body, nullptr),
            0);
  EXPECT_EQ(status, 200);
  EXPECT_NE(body.find("\"echo\": \"grant_type=refresh_token&refresh_token=r%2F1\""),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("\"type\": \"application/x-www-form-urlencoded\""), std::string::npos)
      << body;

  // A 400 is still result 0: an answer came, and the status carries the error.
  ASSERT_EQ(client.post(address("https", "ZENDRIK_TOKEN_PORT_TRUSTED", "/refused"), "a=b", status,
                        body, nullptr),
            0);
  EXPECT_EQ(status, 400);
  EXPECT_NE(body.find("invalid_grant"), std::string::npos);
  // Both posts reached the server, in order.
  EXPECT_EQ(requestsOf("trusted"), "POST /token\nPOST /refused\n");
}

TEST_F(WinHttpTokenClientTest, UntrustedCertificateStopsThePostBeforeTheRequest) {
  // Preset values show that the post clears status and body even when it fails.
  int status = -1;
  std::string body = "old";
  EXPECT_EQ(client.post(address("https", "ZENDRIK_TOKEN_PORT_SELFSIGNED", "/token"),
                        "refresh_token=secret", status, body, nullptr),
            OAuthTokenSource::Certificate);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(body, "");
  // An empty log: no request got past the handshake.
  EXPECT_EQ(requestsOf("selfsigned"), "");
}

TEST_F(WinHttpTokenClientTest, PlainHttpAndNobodyListeningAreUnreachable) {
  int status = 0;
  std::string body;
  EXPECT_EQ(client.post(address("http", "ZENDRIK_TOKEN_PORT_TRUSTED", "/token"), "a=b", status,
                        body, nullptr),
            OAuthTokenSource::Unreachable);
  // A localhost port nothing is expected to listen on.
  EXPECT_EQ(client.post("https://localhost:25299/token", "a=b", status, body, nullptr),
            OAuthTokenSource::Unreachable);
  // Refused by WinHttpCrackUrl before any connection.
  EXPECT_EQ(client.post("not an address", "a=b", status, body, nullptr),
            OAuthTokenSource::Unreachable);
}

TEST_F(WinHttpTokenClientTest, RaisedCancelFlagEndsAPostToASilentEndpoint) {
  SilentListener silent;
  ASSERT_NE(silent.port(), 0);
  // WinHTTP's own time-out as in the program: 30 s for each phase.
  WinHttpTokenClient patient;
  struct Case {
    const char* name;
    DWORD raiseAfter;  // ms into the post; 0: raised before it
  };
  // Raised before the post, the flag is seen at the first check and no thread starts; raised
  // during it, the waiting side closes the request.
  const Case cases[] = {{"exit during the post", 300}, {"exit before the post", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CancelFlag cancel;
    if (c.raiseAfter == 0) cancel.raise(CancelFlag::Exit);
    const DWORD start = GetTickCount();
    int result = -1;
    {
      TestThread exiting([&] {
        if (c.raiseAfter == 0) return;
        Sleep(c.raiseAfter);
        cancel.raise(CancelFlag::Exit);
      });
      int status = -1;
      std::string body = "old";
      result = patient.post(silent.base() + "/token", "refresh_token=r", status, body, &cancel);
      // Cancelled posts still leave status 0 and an empty body.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(body, "");
    }
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_EQ(result, OAuthTokenSource::Unreachable);
    // Bounded by the flag, not by the 30 s of a phase.
    EXPECT_LT(elapsed, 10000u);
  }
}
