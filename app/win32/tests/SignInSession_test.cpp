// The sign-in's loopback listener with a browser played by the test: other
// paths and foreign states are answered and ignored, the code with our
// state is redeemed on the session's thread, and every ending posts the
// window's message. The token endpoint is scripted.
#include "win32/SignInSession.h"

#include "signin/OAuthEndpoints.h"
#include "signin/OAuthTokenSource.h"
#include "signin/Pkce.h"
#include "signin/RandomSource.h"
#include "testing/ScriptedTokenClient.h"
#include "win32/WinHttpTokenClient.h"
#include "SilentListener.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The message the session posts when it ends; waitForMessage filters on exactly this id, and the
// WM_APP range keeps it clear of system messages.
const UINT kDone = WM_APP + 7;

// 0, 1, 2, ... as the random bytes: the state is known to the test.
class CountingRandom : public RandomSource {
 public:
  // Consecutive values that wrap at 256; next carries over between calls, so a later session in
  // the same test draws the bytes after the earlier one's.
  bool fill(uint8_t* bytes, size_t size) override {
    for (size_t i = 0; i < size; ++i) bytes[i] = next++;
    return true;
  }
  uint8_t next = 0;
};

// Only finds a parameter preceded by "&", never the first one after "?". Example: for
// "...&state=AB&x=1" and "state", start skips "&state=" and the value is "AB"; with no later "&",
// npos - start makes substr run to the end.
std::string queryValue(const std::string& url, const std::string& name) {
  const size_t at = url.find("&" + name + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + name.size() + 2;
  return url.substr(start, url.find('&', start) - start);
}

// One browser request; returns the whole answer ("" when none came).
std::string browse(int family, int port, const std::string& request) {
  // A plain TCP client on the loopback of the given family; a refused connection leaves the answer
  // empty.
  SOCKET s = socket(family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return "";
  int connected;
  if (family == AF_INET) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
  } else {
    sockaddr_in6 to = {};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(static_cast<u_short>(port));
    to.sin6_addr = in6addr_loopback;
    connected = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  std::string answer;
  if (connected == 0) {
    send(s, request.data(), static_cast<int>(request.size()), 0);
    // A browser that sends no more: the listener judges what it has at once.
    shutdown(s, SD_SEND);
    char buffer[4096];
    // Reads until the listener closes its side, so the answer is everything it wrote.
    int n;
    while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
  }
  closesocket(s);
  return answer;
}

// A minimal request whose blank line completes the header.
std::string get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
}

class SignInSessionTest : public ::testing::Test {
 protected:
  // Winsock for the test's own sockets, and a message-only STATIC window that needs no registered
  // class and only receives posted messages.
  void SetUp() override {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    window =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window);
    WSACleanup();
  }

  // Waits for the session's message to the window; false after the limit.
  bool waitForMessage(DWORD limit = 10000) {
    // Unsigned subtraction keeps the elapsed time right across a tick-count wrap; polling is
    // needed because the session posts from another thread and this thread runs no message loop.
    const DWORD start = GetTickCount();
    MSG message;
    while (GetTickCount() - start < limit) {
      if (PeekMessageA(&message, window, kDone, kDone, PM_REMOVE)) return true;
      Sleep(10);
    }
    return false;
  }

  ScriptedTokenClient client;
  CountingRandom random;
  // The identity provider's base address for the tests that use the scripted client, which answers
  // from replies and records each post.
  OAuthEndpoints endpoints{OAuthEndpoints::Microsoft, "", "client-1", "", "https://idp.test"};
  HWND window = nullptr;
};

}  // namespace

TEST_F(SignInSessionTest, CodeWithOurStateIsRedeemed) {
  // One queued reply: result 0, HTTP 200, a body with both tokens.
  client.replies.push_back(
      {0, 200,
       "{\"token_type\":\"Bearer\",\"access_token\":\"at\",\"refresh_token\":\"rt\","
       "\"expires_in\":3599}"});
  SignInSession session(client, random);
  const std::string url = session.begin(endpoints, window, kDone);
  ASSERT_NE(url, "");
  // 55 is the length of the quoted prefix, so client_id must be the first parameter, which
  // queryValue can never return.
  EXPECT_EQ(url.compare(0, 55, "https://idp.test/common/oauth2/v2.0/authorize?client_id"), 0)
      << url;
  EXPECT_NE(url.find("redirect_uri=http%3A%2F%2Flocalhost%3A" + std::to_string(session.port())),
            std::string::npos);
  // 43 characters is the length unpadded base64url gives for 32 bytes (256 bits in 6-bit
  // characters, 42.7 rounded up).
  const std::string state = queryValue(url, "state");
  ASSERT_EQ(state.size(), 43u);
  EXPECT_EQ(session.state(), SignInSession::Waiting);

  // 22 and 24 below are the lengths of the quoted status lines.
  EXPECT_EQ(
      browse(AF_INET, session.port(), get("/favicon.ico")).compare(0, 22, "HTTP/1.1 404 Not Found"),
      0);
  // A well-formed callback whose state is not the session's is refused.
  EXPECT_EQ(browse(AF_INET, session.port(), get("/?code=evil&state=other"))
                .compare(0, 24, "HTTP/1.1 400 Bad Request"),
            0);
  // No version and no blank line; since browse shuts down its sending side, the listener judges
  // this cut-short request at once.
  EXPECT_EQ(
      browse(AF_INET, session.port(), "GET /?code=x").compare(0, 24, "HTTP/1.1 400 Bad Request"),
      0);
  // None of the three requests moved the session or reached the token endpoint.
  EXPECT_EQ(session.state(), SignInSession::Waiting);
  EXPECT_TRUE(client.posts.empty());

  const std::string answer = browse(AF_INET, session.port(), get("/?code=C0de&state=" + state));
  EXPECT_EQ(answer.compare(0, 15, "HTTP/1.1 200 OK"), 0) << answer;
  EXPECT_NE(answer.find("charset=utf-8"), std::string::npos);
  // finish is called only after the message, as the window would on receiving it; state and tokens
  // are read after it.
  ASSERT_TRUE(waitForMessage());
  session.finish();
  EXPECT_EQ(session.state(), SignInSession::SignedIn);
  EXPECT_EQ(session.refreshToken(), "rt");
  EXPECT_EQ(session.accessToken(), "at");
  EXPECT_EQ(session.expiresIn(), 3599);
  ASSERT_EQ(client.posts.size(), 1u);
  EXPECT_EQ(client.posts[0].url, "https://idp.test/common/oauth2/v2.0/token");
  // The "&" on both sides makes this match the exact code, not a prefix.
  EXPECT_NE(client.posts[0].form.find("&code=C0de&"), std::string::npos);
  // The verifier is base64url of the first 32 random bytes.
  uint8_t first[32];
  // CountingRandom started at 0 in this test, so those bytes were 0 through 31.
  for (int i = 0; i < 32; ++i) first[i] = static_cast<uint8_t>(i);
  EXPECT_NE(client.posts[0].form.find("&code_verifier=" + Pkce::base64Url(first, 32)),
            std::string::npos);
  // The listener is gone.
  EXPECT_EQ(browse(AF_INET, session.port(), get("/")), "");
}

TEST_F(SignInSessionTest, EndingsOtherThanACode) {
  struct Case {
    const char* name;
    const char* request;  // with STATE replaced; null: none
    int timeout;
    bool cancel;
    ScriptedTokenClient::Reply reply;
    SignInSession::State state;
    int failureCode;
    const char* error;
  };
  // A server down for a moment (503) counts as unreachable; a denied sign-in, a refused code or a
  // missing refresh token calls for signing in again.
  const Case cases[] = {
      {"denied",
       "/?error=access_denied&state=STATE",
       10000,
       false,
       {0, 0, ""},
       SignInSession::Failed,
       OAuthTokenSource::SignInAgain,
       "access_denied"},
      {"cancelled", nullptr, 10000, true, {0, 0, ""}, SignInSession::Cancelled, 0, ""},
      {"timed out", nullptr, 300, false, {0, 0, ""}, SignInSession::TimedOut, 0, ""},
      {"token endpoint unreachable",
       "/?code=c&state=STATE",
       10000,
       false,
       {OAuthTokenSource::Unreachable, 0, ""},
       SignInSession::Failed,
       OAuthTokenSource::Unreachable,
       ""},
      {"token endpoint down for a moment",
       "/?code=c&state=STATE",
       10000,
       false,
       {0, 503, "{\"error\":\"temporarily_unavailable\"}"},
       SignInSession::Failed,
       OAuthTokenSource::Unreachable,
       "temporarily_unavailable"},
      {"code refused",
       "/?code=c&state=STATE",
       10000,
       false,
       {0, 400, "{\"error\":\"invalid_grant\"}"},
       SignInSession::Failed,
       OAuthTokenSource::SignInAgain,
       "invalid_grant"},
      {"no refresh token",
       "/?code=c&state=STATE",
       10000,
       false,
       {0, 200, "{\"access_token\":\"at\"}"},
       SignInSession::Failed,
       OAuthTokenSource::SignInAgain,
       "no_refresh_token"},
  };
  // random carries over between cases, so each session gets new bytes and its state is read from
  // its own url.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces any reply left unused by the previous case.
    client.replies.assign(1, c.reply);
    SignInSession session(client, random);
    const std::string url = session.begin(endpoints, window, kDone, c.timeout);
    ASSERT_NE(url, "");
    if (c.request) {
      std::string target = c.request;
      // "STATE" is 5 characters long; it becomes this session's state.
      target.replace(target.find("STATE"), 5, queryValue(url, "state"));
      browse(AF_INET, session.port(), get(target));
    }
    // A cancel with no browser request at all.
    if (c.cancel) session.cancel();
    // Each ending, the 300 ms time-out and the cancel included, must post the message.
    ASSERT_TRUE(waitForMessage());
    session.finish();
    EXPECT_EQ(session.state(), c.state);
    EXPECT_EQ(session.failureCode(), c.failureCode);
    EXPECT_EQ(session.error(), c.error);
    EXPECT_EQ(session.refreshToken(), "");
  }
}

// Closing the dialog while the code is redeemed at a silent token endpoint:
// the window's thread waits for the session, so the post must end with it.
TEST_F(SignInSessionTest, CancelDuringTheCodesRedemptionEndsItSoon) {
  // Connections complete in its backlog and are never answered, so the TLS handshake waits.
  SilentListener silent;
  ASSERT_NE(silent.port(), 0);
  WinHttpTokenClient patient;  // 30 s for each phase, as in the program
  const OAuthEndpoints atSilent(OAuthEndpoints::Microsoft, "", "client-1", "", silent.base());
  SignInSession session(patient, random);
  const std::string url = session.begin(atSilent, window, kDone);
  ASSERT_NE(url, "");
  browse(AF_INET, session.port(), get("/?code=c&state=" + queryValue(url, "state")));
  Sleep(300);  // the post has begun
  const DWORD start = GetTickCount();
  session.cancel();
  // The 40 s limit outlasts a 30 s phase, so a post that ignored the cancel would still end the
  // wait, and the elapsed check below tells the two apart.
  ASSERT_TRUE(waitForMessage(40000));
  session.finish();
  EXPECT_LT(GetTickCount() - start, 10000u);
  EXPECT_EQ(session.state(), SignInSession::Cancelled);
  EXPECT_EQ(session.refreshToken(), "");
}

// Browsers may resolve localhost to ::1 first.
TEST_F(SignInSessionTest, AlsoListensOnTheIpv6LoopbackWhereThereIsOne) {
  // Binding a probe to ::1 (port 0) shows whether this machine has an IPv6 loopback at all.
  SOCKET probe = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in6 any = {};
  any.sin6_family = AF_INET6;
  any.sin6_addr = in6addr_loopback;
  const bool ipv6 =
      probe != INVALID_SOCKET && bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
  if (probe != INVALID_SOCKET) closesocket(probe);
  // Skipped rather than failed where ::1 cannot be bound.
  if (!ipv6) GTEST_SKIP() << "no ::1 here";
  SignInSession session(client, random);
  ASSERT_NE(session.begin(endpoints, window, kDone), "");
  // The 404 shows a listener answering on ::1 at the same port.
  EXPECT_EQ(browse(AF_INET6, session.port(), get("/favicon.ico")).compare(0, 12, "HTTP/1.1 404"),
            0);
}
