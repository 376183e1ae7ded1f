/*
 * Drives OAuthTokenSource with a manual clock, an in-memory credential store and a scripted token
 * client. A refresh token is stored through SplitCredential, and the activity log goes to a
 * temporary file. The tests cover when a cached access token is reused or refreshed, how rotated
 * refresh tokens are stored before use, and which failures delete or keep the stored grant. They
 * also check that neither tokens nor provider descriptions reach the log.
 */
#include "signin/OAuthTokenSource.h"

#include "platform/ActivityLog.h"
#include "signin/OAuthEndpoints.h"
#include "signin/SplitCredential.h"
#include "testing/ManualClock.h"
#include "testing/MemoryCredentialStore.h"
#include "testing/ScriptedTokenClient.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string Target = "Zendrik:OAuth:taro@example.com@smtp.office365.com";

// Every test runs on one fixed day, so only the time of day moves the clock.
LocalTime at(int hour, int minute, int second) {
  LocalTime t{};
  t.year = 2026;
  t.month = 12;
  t.day = 31;
  t.hour = static_cast<uint16_t>(hour);
  t.minute = static_cast<uint16_t>(minute);
  t.second = static_cast<uint16_t>(second);
  return t;
}

// Builds a successful answer; an empty `refresh` means the provider sent none, so nothing rotates.
std::string granted(const std::string& access, const std::string& refresh, long expiresIn) {
  std::string body = "{\"token_type\":\"Bearer\",\"access_token\":\"" + access + "\"";
  if (!refresh.empty()) body += ",\"refresh_token\":\"" + refresh + "\"";
  return body + ",\"expires_in\":" + std::to_string(expiresIn) + "}";
}

class TokenSourceTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the clock exists before the log, and the store,
  // client and clock exist before the source that takes them.
  TokenSourceTest()
      : clock(at(10, 0, 0)),
        log(clock),
        endpoints(OAuthEndpoints::Microsoft, "", "client", "", "https://localhost:8443"),
        source(store, client, clock) {
    path = ::testing::TempDir() + "OAuthTokenSource_test.log";
    // Removing a log left by an earlier run keeps logText to this test's own lines.
    std::remove(path.c_str());
    log.open(path.c_str());
    // Every test starts with refresh-0 stored as the account's refresh token.
    SplitCredential::write(store, Target, "taro@example.com", "refresh-0");
  }
  ~TokenSourceTest() override {
    log.close();
    std::remove(path.c_str());
  }

  int get(std::string& token) {
    return source.accessToken(endpoints, Target, "taro@example.com", log, 9, token);
  }
  std::string stored() {
    std::string secret;
    SplitCredential::read(store, Target, secret);
    return secret;
  }
  std::string logText() {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  ManualClock clock;
  ActivityLog log;
  MemoryCredentialStore store;
  ScriptedTokenClient client;
  OAuthEndpoints endpoints;
  OAuthTokenSource source;
  std::string path;
};

}  // namespace

TEST_F(TokenSourceTest, ReusesUntilFiveMinutesBeforeExpiry) {
  client.replies.push_back({0, 200, granted("access-1", "", 3600)});
  client.replies.push_back({0, 200, granted("access-2", "", 3600)});
  std::string token;
  ASSERT_EQ(get(token), 0);
  EXPECT_EQ(token, "access-1");
  ASSERT_EQ(client.posts.size(), 1u);
  EXPECT_EQ(client.posts[0].url, "https://localhost:8443/common/oauth2/v2.0/token");
  EXPECT_NE(client.posts[0].form.find("&refresh_token=refresh-0&"), std::string::npos);

  // Granted at 10:00:00 for 3600 s, the token ends at 11:00:00. At 10:54:59, 301 s remain, more
  // than the 300-s margin, so no post is made.
  clock.set(at(10, 54, 59));  // 301 s left
  ASSERT_EQ(get(token), 0);
  EXPECT_EQ(token, "access-1");
  EXPECT_EQ(client.posts.size(), 1u);

  // With exactly 300 s left, the cached token already counts as spent.
  clock.set(at(10, 55, 0));  // 300 s left: refreshed
  ASSERT_EQ(get(token), 0);
  EXPECT_EQ(token, "access-2");
  EXPECT_EQ(client.posts.size(), 2u);
  // The answer carried no refresh token, so the stored one stays.
  EXPECT_EQ(stored(), "refresh-0");
  EXPECT_NE(logText().find("oauth token refreshed\r\n"), std::string::npos);
  // The log records that a refresh happened but shows no token.
  EXPECT_EQ(logText().find("access-"), std::string::npos);
  EXPECT_EQ(logText().find("refresh-0"), std::string::npos);
}

TEST_F(TokenSourceTest, AnotherAccountIsNotServedTheCachedToken) {
  client.replies.push_back({0, 200, granted("access-1", "", 3600)});
  std::string token;
  ASSERT_EQ(get(token), 0);
  const std::string other = SplitCredential::tokenTarget("jiro@example.com", "smtp.office365.com");
  // The cache is kept per target: the other account's target has nothing stored, gets SignInAgain
  // and makes no post.
  EXPECT_EQ(source.accessToken(endpoints, other, "jiro@example.com", log, 9, token),
            OAuthTokenSource::SignInAgain);
  EXPECT_EQ(token, "");
  EXPECT_EQ(client.posts.size(), 1u);
}

TEST_F(TokenSourceTest, RotatedRefreshTokenIsStoredBeforeUse) {
  // 6000 bytes need three credentials: 2556 in the first part after its note, 2560 in the second
  // and 884 in the third.
  client.replies.push_back({0, 200, granted("access-1", std::string(6000, 'r'), 3600)});
  std::string token;
  ASSERT_EQ(get(token), 0);
  EXPECT_EQ(token, "access-1");
  EXPECT_EQ(stored(), std::string(6000, 'r'));
  EXPECT_EQ(store.credentials.size(), 3u);
  EXPECT_EQ(store.credentials[Target].user, "taro@example.com");

  // A forced refresh (the server refused the cached token) rotates again.
  client.replies.push_back({0, 200, granted("access-2", "refresh-2", 3600)});
  ASSERT_EQ(source.refresh(endpoints, Target, "taro@example.com", log, 9, token), 0);
  EXPECT_EQ(token, "access-2");
  EXPECT_EQ(stored(), "refresh-2");
  // The short rotation fits in the first part alone, so the old set's two later parts are removed
  // and one credential remains.
  EXPECT_EQ(store.credentials.size(), 1u);
}

TEST_F(TokenSourceTest, RotationThatCannotBeStoredIsNotUsed) {
  client.replies.push_back({0, 200, granted("access-1", "refresh-1", 3600)});
  // Every write now fails with this code, which the log line then carries.
  store.failWrites = 1312;
  std::string token = "stale";
  // A rotated token that cannot be kept is not handed out: the token is cleared, nothing is
  // cached, and the old refresh token stays.
  EXPECT_EQ(get(token), OAuthTokenSource::StoreFailed);
  EXPECT_EQ(token, "");
  EXPECT_FALSE(source.holds(Target));
  EXPECT_EQ(stored(), "refresh-0");
  EXPECT_NE(logText().find("oauth refresh failed [credential_write 1312]"), std::string::npos);
}

TEST_F(TokenSourceTest, InvalidGrantDeletesTheStoredToken) {
  // A stray second part is planted to show that the deletion takes every part, not only the first.
  store.credentials[Target + "#2"] = {"taro@example.com", "stale part"};
  client.replies.push_back(
      {0, 400, "{\"error\":\"invalid_grant\",\"error_description\":\"AADSTS50173 secret\"}"});
  std::string token;
  EXPECT_EQ(get(token), OAuthTokenSource::SignInAgain);
  EXPECT_EQ(store.credentials.count(Target), 0u);
  EXPECT_EQ(store.credentials.count(Target + "#2"), 0u);
  EXPECT_NE(logText().find("oauth refresh failed [invalid_grant]\r\n"), std::string::npos);
  // Only the error code is logged, never the provider's description.
  EXPECT_EQ(logText().find("AADSTS"), std::string::npos);
  // Nothing to refresh with any more: no further request.
  EXPECT_EQ(get(token), OAuthTokenSource::SignInAgain);
  EXPECT_EQ(client.posts.size(), 1u);
}

TEST_F(TokenSourceTest, FailuresThatKeepTheStoredToken) {
  struct Case {
    ScriptedTokenClient::Reply reply;
    int result;
  };
  // Transport failures, 5xx answers and server_error (even with a 400) end as Unreachable.
  // invalid_client asks for a new sign-in yet leaves the stored token in place.
  const Case cases[] = {
      {{OAuthTokenSource::Unreachable, 0, ""}, OAuthTokenSource::Unreachable},
      {{OAuthTokenSource::Certificate, 0, ""}, OAuthTokenSource::Certificate},
      {{0, 502, "<html>Bad Gateway</html>"}, OAuthTokenSource::Unreachable},
      {{0, 503, "{\"error\":\"temporarily_unavailable\"}"}, OAuthTokenSource::Unreachable},
      {{0, 500, "{\"error\":\"server_error\"}"}, OAuthTokenSource::Unreachable},
      {{0, 400, "{\"error\":\"server_error\"}"}, OAuthTokenSource::Unreachable},
      {{0, 401, "{\"error\":\"invalid_client\"}"}, OAuthTokenSource::SignInAgain},
  };
  for (const Case& c : cases) {
    client.replies.push_back(c.reply);
    std::string token;
    EXPECT_EQ(get(token), c.result) << c.reply.body;
    EXPECT_EQ(token, "");
    EXPECT_EQ(stored(), "refresh-0") << c.reply.body;
  }
  // The network is back: the kept token still works.
  client.replies.push_back({0, 200, granted("access-1", "", 3600)});
  std::string token;
  EXPECT_EQ(get(token), 0);
  EXPECT_EQ(token, "access-1");
}

TEST_F(TokenSourceTest, TokenRememberedAtSignInIsServed) {
  // Remembered for 600 s at 10:00:00, the token ends at 10:10:00, so at 10:05:00 it has reached
  // the 300-s margin.
  source.remember(Target, "access-s", 600);
  std::string token;
  ASSERT_EQ(get(token), 0);
  EXPECT_EQ(token, "access-s");
  EXPECT_TRUE(client.posts.empty());
  clock.set(at(10, 5, 0));  // 300 s left
  client.replies.push_back({0, 200, granted("access-1", "", 3600)});
  ASSERT_EQ(get(token), 0);
  EXPECT_EQ(token, "access-1");
}

TEST_F(TokenSourceTest, DroppedCacheIsNotServed) {
  source.remember(Target, "access-s", 3600);
  // A sign-out took effect (from the window's thread).
  source.dropCached();
  // After dropCached the target is neither fresh nor held, so the next call must post.
  EXPECT_FALSE(source.fresh(Target));
  EXPECT_FALSE(source.holds(Target));
  client.replies.push_back({0, 200, granted("access-1", "", 3600)});
  std::string token;
  ASSERT_EQ(get(token), 0);
  EXPECT_EQ(token, "access-1");
  EXPECT_EQ(client.posts.size(), 1u);
  // Dropped once: the new token is served from then on.
  ASSERT_EQ(get(token), 0);
  EXPECT_EQ(token, "access-1");
  EXPECT_EQ(client.posts.size(), 1u);
}

// Signed out (or in anew) at OK while a refresh was on its way: its answer
// belongs to the grant that is gone, and is neither stored nor used.
TEST_F(TokenSourceTest, AnswerToARefreshOvertakenByASignOutIsNotUsed) {
  client.replies.push_back({0, 200, granted("access-1", "refresh-1", 3600)});
  // duringPost runs while the post is under way, as a sign-out on another thread would.
  client.duringPost = [&] {
    SplitCredential::remove(store, Target);
    source.dropCached();
  };
  std::string token;
  // The answer is dropped and reported as Unreachable; its rotated token is not written back, so
  // the store stays empty.
  EXPECT_EQ(get(token), OAuthTokenSource::Unreachable);
  EXPECT_EQ(token, "");
  EXPECT_FALSE(source.holds(Target));
  EXPECT_TRUE(store.credentials.empty());
  EXPECT_NE(logText().find("oauth refresh failed [signed_out]"), std::string::npos);
}

// The second call gives 1, so zero is the start of the day it names, and the first call lies 31 +
// 29 days earlier. The second month has 29 days in 2028 but only 28 in 2100.
TEST(TokenSourceClock, SecondsAcrossMonthsAndYears) {
  EXPECT_EQ(OAuthTokenSource::secondsOf(2000, 1, 1, 0, 0, 0), -60 * 86400);
  EXPECT_EQ(OAuthTokenSource::secondsOf(2000, 3, 1, 0, 0, 1), 1);
  EXPECT_EQ(OAuthTokenSource::secondsOf(2027, 1, 1, 0, 0, 0) -
                OAuthTokenSource::secondsOf(2026, 12, 31, 23, 59, 59),
            1);
  EXPECT_EQ(OAuthTokenSource::secondsOf(2028, 3, 1, 0, 0, 0) -
                OAuthTokenSource::secondsOf(2028, 2, 28, 0, 0, 0),
            2 * 86400);
  EXPECT_EQ(OAuthTokenSource::secondsOf(2100, 3, 1, 0, 0, 0) -
                OAuthTokenSource::secondsOf(2100, 2, 28, 0, 0, 0),
            86400);
}
