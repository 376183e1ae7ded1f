// Sending as a signed-in account: the access token comes from the token
// source before the connection, goes out as AUTH XOAUTH2, and a cached one
// the server refuses is refreshed once. Scripted SMTP peers on 127.0.0.1.
#include "delivery/MailDispatcher.h"

#include "delivery/FailureClass.h"
#include "delivery/NetworkSmtpClientFactory.h"
#include "platform/ActivityLog.h"
#include "platform/CancelFlag.h"
#include "settings/MailSetting.h"
#include "settings/Profile.h"
#include "signin/OAuthTokenSource.h"
#include "signin/SplitCredential.h"
#include "testing/ManualClock.h"
#include "testing/MemoryCredentialStore.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedTokenClient.h"
#include "QorSecureSmtpSocket.h"
#include "QorSmtpSocket.h"
#include "ScriptedSmtpPeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// This is the port range handed to each ScriptedSmtpPeer. A test that needs a second peer starts
// it from the first peer's port plus one.
const int kFirstPort = 25460;
const int kLastPort = 25479;

typedef ScriptedSmtpPeer::Reply Reply;
const Reply kGreeting = {"220 smtp.example.net ESMTP\r\n"};
// The EHLO reply lists XOAUTH2 among the AUTH mechanisms the peer offers.
const Reply kEhlo = {"250-smtp.example.net\r\n250-AUTH LOGIN XOAUTH2\r\n250 8BITMIME\r\n"};
const Reply kOk = {"250 OK\r\n"};
const Reply kGoOn = {"354 go on\r\n"};
const Reply kBye = {"221 Bye\r\n"};
const Reply kAccepted = {"235 2.7.0 Accepted\r\n"};
const Reply kRefused = {"535 5.7.3 Authentication unsuccessful\r\n"};
// There is one reply per step, in order: greeting, EHLO, 235 to AUTH, MAIL, RCPT, 354 to DATA, the
// end of the message, and 221 at the close.
const std::vector<Reply> kDelivers = {kGreeting, kEhlo, kAccepted, kOk, kOk, kGoOn, kOk, kBye};
// The token is refused with 535 right after AUTH, so no mail starts on this connection.
const std::vector<Reply> kRefuses = {kGreeting, kEhlo, kRefused, kBye};

const char kUser[] = "taro@example.com";
// This is passed to sendSetting as the reason, and it is expected as the first log line of every
// send.
const char kReason[] = "send mail timer: 2026/12/31 10:00: i=0,j=0";

// Each secure client goes to the next scripted peer's port.
class PeerClients : public SmtpClientFactory {
 public:
  // Plain clients go where asked; only secure ones are steered to the peers.
  std::unique_ptr<QorSmtpSocket> create(const char* host, int port) override {
    return real.create(host, port);
  }
  std::unique_ptr<QorSecureSmtpSocket> createSecure(const char* host, int port) override {
    // Ports are used in list order, one per secure client, and the requested port is kept once the
    // list runs out. next counts the secure clients created, which the tests read as the number of
    // connections tried.
    const int to = next < ports.size() ? ports[next] : port;
    ++next;
    return real.createSecure("127.0.0.1", to);
  }
  NetworkSmtpClientFactory real;
  std::vector<int> ports;
  size_t next = 0;
};

// This is the token server's success body: a bearer access token that lasts 3600 seconds.
std::string granted(const std::string& access) {
  return "{\"token_type\":\"Bearer\",\"access_token\":\"" + access + "\",\"expires_in\":3600}";
}

// base64("user=taro@example.com\x01auth=Bearer <token>\x01\x01") starts
// with this and then depends on the token.
std::string authLine(const std::string& token) {
  // The XOAUTH2 initial response holds the user, the bearer token and two closing 0x01 bytes. For
  // access-1 the joined text is 44 bytes, so the last group has two bytes and ends in one '='.
  const std::string joined =
      std::string("user=") + kUser + "\x01" + "auth=Bearer " + token + "\x01\x01";
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes make 24 bits and four six-bit indexes. For example, "use" is 0x757365, which gives
  // 29, 23, 13 and 37, so the output is "dXNl".
  for (size_t i = 0; i < joined.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(joined[i])) << 16;
    if (i + 1 < joined.size()) v |= uint32_t(uint8_t(joined[i + 1])) << 8;
    if (i + 2 < joined.size()) v |= uint8_t(joined[i + 2]);
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    // A missing second or third byte writes '=' in place of its index.
    out += i + 1 < joined.size() ? alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < joined.size() ? alphabet[v & 63] : '=';
  }
  // The whole command line is returned as the peer receives it, CRLF included, so it can be found
  // in a transcript.
  return "AUTH XOAUTH2 " + out + "\r\n";
}

class MailDispatcherOAuthTest : public ::testing::Test {
 protected:
  static constexpr const char* kLogPath = "MailDispatcherOAuth_test.log";

  // Members are built in declaration order, not the order listed here. log, tokens and dispatcher
  // take clock, credentials, tokenClient, clients and files, and all of those are declared before
  // them.
  MailDispatcherOAuthTest()
      : clock({2026, 12, 4, 31, 10, 0, 0, 0}),
        log(clock),
        tokens(credentials, tokenClient, clock),
        dispatcher(clients, credentials, files) {
    // Defaults are applied first, then the fields an OAuth send reads: host, port, sender, auth
    // mode, login name, provider and client id.
    server.applyDefaults();
    std::strcpy(server.smtpServer, "smtp.office365.com");
    server.smtpPort = 587;
    std::strcpy(server.mailAddress, kUser);
    std::strcpy(server.userName, "Taro");
    server.smtpAuth = Profile::AuthOAuth;
    std::strcpy(server.smtpUser, kUser);
    server.oauthProvider = Profile::OAuthMicrosoft;
    std::strcpy(server.oauthClientId, "client-1");
    std::strcpy(setting.subject, "Report");
    setting.body = std::string("Hello.\r\n");
    setting.to = std::string("you@example.org");
    setting.cc = std::string();
    // The refresh token is stored under a target built from the login name and the SMTP host, and
    // the token source finds it there.
    target = SplitCredential::tokenTarget(kUser, "smtp.office365.com");
    SplitCredential::write(credentials, target, kUser, "refresh-0");
    // The posted token URL is this base followed by the provider's own path.
    dispatcher.useSignIn(&tokens, "https://localhost:8443");
    dispatcher.setTimeouts(5000, 1000);
    // A log left by an earlier run is removed, so logMessages sees only this test's lines.
    std::remove(kLogPath);
    log.open(kLogPath);
  }
  ~MailDispatcherOAuthTest() override {
    log.close();
    std::remove(kLogPath);
  }

  // Level 9 lets through every line these tests compare.
  int send() { return dispatcher.sendSetting(setting, server, log, 9, kReason); }

  std::vector<std::string> logMessages() {
    std::ifstream in(kLogPath, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t pos = 0;
    // Each CRLF-ended line loses its first 20 characters, the time stamp, leaving the message. A
    // trailing piece without CRLF is dropped.
    for (size_t end; (end = all.find("\r\n", pos)) != std::string::npos; pos = end + 2)
      lines.push_back(all.substr(pos + 20, end - pos - 20));
    return lines;
  }

  ManualClock clock;
  ActivityLog log;
  MemoryCredentialStore credentials;
  MemoryFileSystem files;
  // tokenClient answers each post from its replies queue and records the post in posts.
  ScriptedTokenClient tokenClient;
  OAuthTokenSource tokens;
  PeerClients clients;
  MailDispatcher dispatcher;
  Profile server;
  MailSetting setting;
  // This is the credential target of the refresh token. The test that changes the host rewrites
  // it.
  std::string target;
};

}  // namespace

TEST_F(MailDispatcherOAuthTest, TokenFromTheRefreshTokenGoesOutAsXOAuth2) {
  // No token is cached yet, so the first send posts once and takes this grant.
  tokenClient.replies.push_back({0, 200, granted("access-1")});
  ScriptedSmtpPeer peer(kDelivers, kFirstPort, kLastPort);
  clients.ports = {peer.getPort()};
  // The securing itself is QorSecureSmtpSocket's: plain here, for the peer.
  server.smtpSecurity = Profile::SecurityNone;
  EXPECT_EQ(send(), 0);
  const std::string received = peer.received();
  // The AUTH line starts a line and is followed directly by MAIL FROM, so nothing else goes
  // between the token and the envelope.
  EXPECT_NE(received.find("\r\n" + authLine("access-1") + "MAIL FROM:<taro@example.com>\r\n"),
            std::string::npos)
      << received;
  ASSERT_EQ(tokenClient.posts.size(), 1u);
  // This is the base URL plus this provider's token path.
  EXPECT_EQ(tokenClient.posts[0].url, "https://localhost:8443/common/oauth2/v2.0/token");
  EXPECT_EQ(dispatcher.lastFailureReason(), "");
  // The "oauth base" line names the base in use, and "oauth token refreshed" marks the post.
  const std::vector<std::string> expected = {kReason, "oauth base https://localhost:8443",
                                             "oauth token refreshed", "send mail success"};
  EXPECT_EQ(logMessages(), expected);

  // The next mail reuses the token: no request.
  ScriptedSmtpPeer again(kDelivers, kFirstPort, kLastPort);
  // push_back, not assign: next has reached 1, so the second secure client takes index 1.
  clients.ports.push_back(again.getPort());
  EXPECT_EQ(send(), 0);
  EXPECT_NE(again.received().find(authLine("access-1")), std::string::npos);
  // The manual clock has not moved and the grant lasts 3600 seconds, so the cached token serves
  // and posts stays at one.
  EXPECT_EQ(tokenClient.posts.size(), 1u);

  // Signed out (or in anew) in the settings: the cached token goes.
  dispatcher.dropCachedSignIns();
  tokenClient.replies.push_back({0, 200, granted("access-2")});
  ScriptedSmtpPeer third(kDelivers, kFirstPort, kLastPort);
  clients.ports.push_back(third.getPort());
  EXPECT_EQ(send(), 0);
  EXPECT_NE(third.received().find(authLine("access-2")), std::string::npos);
  EXPECT_EQ(tokenClient.posts.size(), 2u);
}

TEST_F(MailDispatcherOAuthTest, CachedTokenRefusedIsRefreshedOnceAndSentAgain) {
  // The token is cached and unexpired on the fixed clock, so the first attempt uses it without a
  // post.
  tokens.remember(target, "access-old", 3600);
  tokenClient.replies.push_back({0, 200, granted("access-new")});
  ScriptedSmtpPeer first(kRefuses, kFirstPort, kLastPort);
  // This peer starts above the first peer's port and takes the retried connection.
  ScriptedSmtpPeer second(kDelivers, first.getPort() + 1, kLastPort);
  clients.ports = {first.getPort(), second.getPort()};
  EXPECT_EQ(send(), 0);
  EXPECT_NE(first.received().find(authLine("access-old")), std::string::npos);
  EXPECT_NE(second.received().find(authLine("access-new")), std::string::npos);
  // There is exactly one refresh: the refused cached token is replaced, and the mail goes out over
  // the second connection.
  EXPECT_EQ(tokenClient.posts.size(), 1u);
  EXPECT_EQ(dispatcher.lastFailureReason(), "");
}

// The refused cached token is no failed send of its own: the log tells the
// send's result once, whatever the refresh brought.
TEST_F(MailDispatcherOAuthTest, CachedTokenRefusedLogsTheSendsResultOnce) {
  struct Case {
    const char* name;
    ScriptedTokenClient::Reply refresh;
    int result;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {"refreshed and sent",
       {0, 200, granted("access-new")},
       0,
       {"oauth cached token refused", "oauth token refreshed", "send mail success"}},
      {"sign-in server unreachable",
       {OAuthTokenSource::Unreachable, 0, ""},
       1,
       {"oauth cached token refused",
        "send message failed [21: サインインサーバーに接続できませんでした]", "send mail failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.close();
    std::remove(kLogPath);
    log.open(kLogPath);
    // Each case starts from the same refused cached token. assign discards whatever is left in the
    // replies queue.
    tokens.remember(target, "access-old", 3600);
    tokenClient.replies.assign(1, c.refresh);
    ScriptedSmtpPeer first(kRefuses, kFirstPort, kLastPort);
    std::unique_ptr<ScriptedSmtpPeer> second;
    clients.ports = {first.getPort()};
    // next is reset so the first connection of each case reaches this case's peer.
    clients.next = 0;
    // Only a successful refresh reconnects, so a second peer is needed just then.
    if (c.result == 0) {
      second.reset(new ScriptedSmtpPeer(kDelivers, first.getPort() + 1, kLastPort));
      clients.ports.push_back(second->getPort());
    }
    EXPECT_EQ(send(), c.result);
    first.received();
    if (second) second->received();
    // The refused attempt adds only the "oauth cached token refused" line, never a failure line of
    // its own.
    std::vector<std::string> expected = {kReason, "oauth base https://localhost:8443"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(logMessages(), expected);
  }
}

TEST_F(MailDispatcherOAuthTest, FreshlyRefreshedTokenRefusedIsNotTriedAgain) {
  tokenClient.replies.push_back({0, 200, granted("access-1")});
  // Two grants are queued but only one is posted for. A token that was just fetched and then
  // refused is not refreshed again.
  tokenClient.replies.push_back({0, 200, granted("access-2")});
  ScriptedSmtpPeer peer(kRefuses, kFirstPort, kLastPort);
  clients.ports = {peer.getPort()};
  EXPECT_EQ(send(), 1);
  peer.received();
  // One connection only.
  EXPECT_EQ(clients.next, 1u);
  EXPECT_EQ(tokenClient.posts.size(), 1u);
  // This is the text MailDispatcher::sendReason gives for code 19.
  EXPECT_EQ(dispatcher.lastFailureReason(), "SMTP認証に失敗しました");
}

TEST_F(MailDispatcherOAuthTest, SignInFailuresEndTheSendBeforeAnyConnection) {
  struct Case {
    const char* name;
    bool storedToken;
    ScriptedTokenClient::Reply reply;
    const char* line;
    bool tokenKept;
    FailureClass::Kind kind;
  };
  // Code 20 covers a refused or missing refresh token. Code 21 covers a token server that is
  // unreachable or answers 500 or 503, and code 17 an untrusted certificate. Only the code 20
  // cases end without a stored token.
  const Case cases[] = {
      {"revoked",
       true,
       {0, 400, "{\"error\":\"invalid_grant\",\"error_description\":\"x\"}"},
       "send message failed [20: 再サインインが必要です]",
       false,
       FailureClass::Lasting},
      {"never signed in",
       false,
       {0, 200, granted("unused")},
       "send message failed [20: 再サインインが必要です]",
       false,
       FailureClass::Lasting},
      {"unreachable",
       true,
       {OAuthTokenSource::Unreachable, 0, ""},
       "send message failed [21: サインインサーバーに接続できませんでした]",
       true,
       FailureClass::Passing},
      {"server error",
       true,
       {0, 500, "{\"error\":\"server_error\"}"},
       "send message failed [21: サインインサーバーに接続できませんでした]",
       true,
       FailureClass::Passing},
      {"temporarily unavailable",
       true,
       {0, 503, "{\"error\":\"temporarily_unavailable\",\"error_description\":\"x\"}"},
       "send message failed [21: サインインサーバーに接続できませんでした]",
       true,
       FailureClass::Passing},
      {"untrusted certificate",
       true,
       {OAuthTokenSource::Certificate, 0, ""},
       "send message failed [17: サーバー証明書を確認できませんでした]",
       true,
       FailureClass::Lasting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no cached token and an empty store, so the only token the source can
    // use is the one written below.
    tokens.forget();
    credentials.credentials.clear();
    if (c.storedToken) SplitCredential::write(credentials, target, kUser, "refresh-0");
    tokenClient.replies.assign(1, c.reply);
    log.close();
    std::remove(kLogPath);
    log.open(kLogPath);
    EXPECT_EQ(send(), 1);
    // next is never reset here and stays 0, because no case reaches a connection.
    EXPECT_EQ(clients.next, 0u);
    const std::vector<std::string> lines = logMessages();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], c.line);
    EXPECT_EQ(lines.back(), "send mail failed");
    EXPECT_EQ(dispatcher.lastFailureKind(), c.kind);
    const std::string line = c.line;
    // The reason is the text between ": " and the closing "]". The length given here drops the two
    // search characters and the bracket.
    EXPECT_EQ(dispatcher.lastFailureReason(),
              line.substr(line.find(": ") + 2, line.size() - line.find(": ") - 3));
    std::string kept;
    // This reads the store back to see whether the refresh token survived the failure.
    EXPECT_EQ(SplitCredential::read(credentials, target, kept) == CredentialStore::Success,
              c.tokenKept);
  }
}

TEST_F(MailDispatcherOAuthTest, ExitDuringTheTokenRequestCutsTheSendShort) {
  CancelFlag cancel;
  dispatcher.setCancelFlag(&cancel);
  // The token client raises the flag while its post is under way. posts[0].cancel shows the flag
  // was handed to the request.
  tokenClient.exitDuringPost = &cancel;
  EXPECT_EQ(send(), 1);
  ASSERT_EQ(tokenClient.posts.size(), 1u);
  EXPECT_EQ(tokenClient.posts[0].cancel, &cancel);
  EXPECT_EQ(clients.next, 0u);
  const std::vector<std::string> lines = logMessages();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "send message failed [20: 終了のため送信を中断しました]");
  EXPECT_EQ(lines.back(), "send mail failed");
  EXPECT_EQ(dispatcher.lastFailureReason(), "終了のため送信を中断しました");
  std::string kept;
  // A cancel is no sign-in failure, so the refresh token stays stored.
  EXPECT_EQ(SplitCredential::read(credentials, target, kept), CredentialStore::Success);
  // The flag is cleared before cancel leaves scope, because the fixture's dispatcher outlives this
  // body.
  dispatcher.setCancelFlag(nullptr);
}

TEST_F(MailDispatcherOAuthTest, WithoutTokenSourceOrProviderTheSendNeedsASignIn) {
  // The first send has a token source but no provider, and the second a provider but no token
  // source. Both fail before any post or connection.
  server.oauthProvider = Profile::OAuthNone;
  EXPECT_EQ(send(), 1);
  dispatcher.useSignIn(nullptr, "");
  server.oauthProvider = Profile::OAuthGoogle;
  EXPECT_EQ(send(), 1);
  EXPECT_EQ(clients.next, 0u);
  EXPECT_TRUE(tokenClient.posts.empty());
  EXPECT_EQ(dispatcher.lastFailureReason(), "再サインインが必要です");
}

TEST_F(MailDispatcherOAuthTest, GoogleSendsItsClientSecret) {
  server.oauthProvider = Profile::OAuthGoogle;
  std::strcpy(server.smtpServer, "smtp.gmail.com");
  target = SplitCredential::tokenTarget(kUser, "smtp.gmail.com");
  SplitCredential::write(credentials, target, kUser, "refresh-g");
  // The client secret has its own target, named from the client id.
  SplitCredential::write(credentials, SplitCredential::clientSecretTarget("client-1"), "client-1",
                         "GOCSPX-secret");
  // An unreachable token server ends the send, but the post is still recorded, and the post is all
  // this test reads.
  tokenClient.replies.push_back({OAuthTokenSource::Unreachable, 0, ""});
  EXPECT_EQ(send(), 1);
  ASSERT_EQ(tokenClient.posts.size(), 1u);
  // For this provider, the token URL is the base plus /token.
  EXPECT_EQ(tokenClient.posts[0].url, "https://localhost:8443/token");
  // Both the stored client secret and this host's own refresh token go into the posted form.
  EXPECT_NE(tokenClient.posts[0].form.find("client_secret=GOCSPX-secret&"), std::string::npos);
  EXPECT_NE(tokenClient.posts[0].form.find("refresh_token=refresh-g"), std::string::npos);
}
