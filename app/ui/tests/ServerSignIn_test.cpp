// Signing in from the server settings dialog, with the real dialog and
// listener: the browser is played by the test, the token endpoint is
// scripted. Tokens reach Credential Manager only at OK, before the
// settings change.
#include "ui/ServerSignIn.h"

#include <winsock2.h>
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/MessageBoxes.h"
#include "res/resource.h"
#include "settings/Profile.h"
#include "signin/RandomSource.h"
#include "signin/SplitCredential.h"
#include "testing/MemoryCredentialStore.h"
#include "testing/ScriptedMessageBoxes.h"
#include "testing/ScriptedTokenClient.h"
#include "ui/ServerSettingsDialog.h"
#include "ui/SettingsDialogHost.h"
#include "ui/ShellLauncher.h"
#include "ui/Win32DialogRunner.h"
#include "../../../util/tests/win/ModalScript.h"

namespace {

// Fills each requested byte from a counter that wraps at 256, so every random value the sign-in
// draws is the same on each run; fill never reports failure.
class CountingRandom : public RandomSource {
 public:
  bool fill(uint8_t* bytes, size_t size) override {
    for (size_t i = 0; i < size; ++i) bytes[i] = next++;
    return true;
  }
  uint8_t next = 0;
};

// The shell: keeps the address it was asked to open; no browser.
class RecordingShell : public ShellLauncher {
 public:
  bool open(HWND, const char* path) override {
    opened.push_back(path);
    return true;
  }
  // Every address passed to open, in call order; the tests read the sign-in address from here,
  // including its state and redirect_uri.
  std::vector<std::string> opened;
};

// Gives the dialog a profile set to defaults plus a mail address and SMTP user, an in-memory
// credential store, scripted message boxes and token client, the counting random source and the
// recording shell. It counts saves and cache drops so tests can check what OK did.
class Host : public SettingsDialogHost {
 public:
  explicit Host(HWND owner) : owner(owner) {
    server.applyDefaults();
    std::strcpy(server.mailAddress, "taro@example.jp");
    std::strcpy(server.smtpUser, "taro");
  }
  Profile& profile() override { return server; }
  // Counts each save; a successful OK is expected to save exactly once, and a cancel never.
  int saveProfile() override {
    ++saves;
    return 0;
  }
  void logMessage(int level, const char* text) override { logged.emplace_back(level, text); }
  void armTimer() override {}
  MessageBoxes& messageBoxes() override { return boxes; }
  HWND dialogOwner() override { return owner; }
  CredentialStore& credentials() override { return store; }
  TokenClient* signInClient() override { return &tokens; }
  RandomSource* signInRandom() override { return &random; }
  ShellLauncher* signInShell() override { return &shell; }
  void dropCachedSignIns() override { ++drops; }

  HWND owner;
  Profile server;
  int saves = 0;
  int drops = 0;  // of the access tokens cached for sending
  std::vector<std::pair<int, std::string>> logged;
  ScriptedMessageBoxes boxes;
  MemoryCredentialStore store;
  ScriptedTokenClient tokens;
  CountingRandom random;
  RecordingShell shell;
};

// Reads at most 1023 characters of the control's text; longer text comes back cut short.
std::string itemText(HWND dialog, int id) {
  char text[1024] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// IsWindowEnabled returns a BOOL, so it is compared with FALSE to give a plain bool.
bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// Sends the same WM_COMMAND a click produces, with the control's handle as lParam. SendMessage is
// synchronous, so the handler has finished when press returns.
void press(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// CB_SETCURSEL raises no notification, so CBN_SELCHANGE is sent by hand to make the dialog react
// as to a user's choice. Index 0 is no login, 1 is user and password, 2 is the Microsoft sign-in
// and 3 is the Google one, as the tests below rely on.
void chooseAuth(HWND dialog, int item) {
  HWND list = GetDlgItem(dialog, IDC_SMTP_AUTH);
  SendMessageA(list, CB_SETCURSEL, item, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SMTP_AUTH, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
}

// Matches the name only after an '&', so a parameter directly after the '?' is not found and
// yields "". The value runs to the next '&', or to the end when find gives npos, because substr
// clamps the length. Example: in "?a=1&state=xyz&b=2", at is the position of "&state=", start is
// at+7, and the result is "xyz", still percent-encoded.
std::string queryValue(const std::string& url, const std::string& name) {
  const size_t at = url.find("&" + name + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + name.size() + 2;
  return url.substr(start, url.find('&', start) - start);
}

// The browser following the redirect to the listener of the address.
std::string browse(const std::string& address, const std::string& query) {
  const std::string redirect = queryValue(address, "redirect_uri");  // http%3A%2F%2Fhost%3APORT
  const int port = std::atoi(redirect.substr(redirect.rfind("%3A") + 3).c_str());
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // Always connects to loopback on that port and sends one GET carrying the query as given. It
  // then reads until the listener closes the connection, so the reply starts with its status line.
  // A failed connect returns "".
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    const std::string request = "GET /?" + query + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    send(s, request.data(), static_cast<int>(request.size()), 0);
    char buffer[4096];
    int n;
    while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
  }
  closesocket(s);
  return answer;
}

// Runs the dialog's messages until the condition holds (or 10 s).
template <class Condition>
bool pumpUntil(Condition condition) {
  // GetTickCount wraps, but unsigned subtraction still gives the elapsed milliseconds across the
  // wrap.
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > 10000) return false;
    MSG message;
    // Dispatches every pending message of this thread, not only the dialog's, then sleeps 10 ms
    // before testing again. A timeout returns false, which the callers turn into an ASSERT
    // failure.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  }
  return true;
}

// header.payload.signature with {"email":"<account>"} as the payload.
std::string granted(const std::string& refresh) {
  // {"email":"hanako@outlook.com"}
  const char idToken[] = "e30.eyJlbWFpbCI6ImhhbmFrb0BvdXRsb29rLmNvbSJ9.c2ln";
  // Builds the token endpoint's JSON reply around the given refresh token; the tests pass a long
  // one when storage must be split.
  return "{\"token_type\":\"Bearer\",\"access_token\":\"at\",\"expires_in\":3600,"
         "\"refresh_token\":\"" +
         refresh + "\",\"id_token\":\"" + idToken + "\"}";
}

// Each test gets a fresh owner window and Host. Winsock is started because browse talks to the
// dialog's listener over TCP.
class ServerSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    // A plain STATIC window, never shown, serves only as the dialog's owner.
    owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    host = new Host(owner);
  }
  void TearDown() override {
    delete host;
    DestroyWindow(owner);
    WSACleanup();
  }

  // Runs the real settings dialog modally with step attached through ModalScript, and returns the
  // dialog's result code. The step must end the dialog itself by pressing OK or Cancel; otherwise
  // forcedClose marks the test as failed.
  INT_PTR runDialog(std::function<void(HWND)> step) {
    ModalScript script(IDC_POP_PASSWORD, std::move(step));
    Win32DialogRunner runner;
    const INT_PTR result =
        ServerSettingsDialog::run(runner, GetModuleHandleA(nullptr), owner, *host);
    EXPECT_TRUE(script.ran);
    EXPECT_FALSE(script.forcedClose) << "the dialog did not end by itself";
    return result;
  }

  HWND owner = nullptr;
  Host* host = nullptr;
};

}  // namespace

TEST_F(ServerSignInTest, ListOfMethodsAndTheControlsEachEnables) {
  runDialog([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_SMTP_AUTH);
    // The list holds four items whose texts match ServerSignIn::MethodNames in order. A fresh
    // profile selects item 0, shows the not-signed-in status and offers the tenant "common".
    ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 4);
    for (int i = 0; i < 4; ++i) {
      char item[64] = "";
      SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
      EXPECT_STREQ(item, ServerSignIn::MethodNames[i]);
    }
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(itemText(dialog, IDC_OAUTH_STATUS), "サインインしていません");
    EXPECT_EQ(itemText(dialog, IDC_OAUTH_TENANT), "common");
    struct Case {
      int method;
      bool user, password, clientId, tenant, secret, signIn;
    };
    // Each row gives one method and whether user, password, client id, tenant, secret and sign-in
    // are enabled. Tenant is enabled only for 2 and secret only for 3. Cancel stays disabled in
    // every row because no sign-in is running.
    const Case cases[] = {{0, false, false, false, false, false, false},
                          {1, true, true, false, false, false, false},
                          {2, true, false, true, true, false, true},
                          {3, true, false, true, false, true, true}};
    for (const Case& c : cases) {
      chooseAuth(dialog, c.method);
      EXPECT_EQ(enabled(dialog, IDC_SMTP_USER), c.user) << c.method;
      EXPECT_EQ(enabled(dialog, IDC_SMTP_PASSWORD), c.password) << c.method;
      EXPECT_EQ(enabled(dialog, IDC_OAUTH_CLIENT_ID), c.clientId) << c.method;
      EXPECT_EQ(enabled(dialog, IDC_OAUTH_TENANT), c.tenant) << c.method;
      EXPECT_EQ(enabled(dialog, IDC_OAUTH_SECRET), c.secret) << c.method;
      EXPECT_EQ(enabled(dialog, IDC_OAUTH_SIGN_IN), c.signIn) << c.method;
      EXPECT_FALSE(enabled(dialog, IDC_OAUTH_CANCEL)) << c.method;
    }
    press(dialog, IDCANCEL);
  });
}

TEST_F(ServerSignInTest, ProviderFillsTheUsualServerOnlyOverTheDefaults) {
  struct Case {
    const char* server;
    const char* port;
    int method;
    const char* expectServer;
    const char* expectPort;
    int expectSecurity;
  };
  // A provider fills in its server, port 587 and security index 1 only when the server is empty
  // with port 25, or holds the other provider's usual settings. A custom server is left alone, and
  // so is an empty server with port 2525, whose server stays empty.
  const Case cases[] = {
      {"", "25", 2, "smtp.office365.com", "587", 1},
      {"", "25", 3, "smtp.gmail.com", "587", 1},
      {"smtp.office365.com", "587", 3, "smtp.gmail.com", "587", 1},
      {"mail.example.jp", "25", 2, "mail.example.jp", "25", 0},
      {"", "2525", 2, "", "2525", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    runDialog([&](HWND dialog) {
      SetDlgItemTextA(dialog, IDC_SMTP_SERVER, c.server);
      SetDlgItemTextA(dialog, IDC_SMTP_PORT, c.port);
      // Only the office365 row also selects security 1, so that row starts from that provider's
      // full usual settings.
      if (std::strcmp(c.server, "smtp.office365.com") == 0)
        SendDlgItemMessageA(dialog, IDC_SMTP_SECURITY, CB_SETCURSEL, 1, 0);
      chooseAuth(dialog, c.method);
      EXPECT_EQ(itemText(dialog, IDC_SMTP_SERVER), c.expectServer);
      EXPECT_EQ(itemText(dialog, IDC_SMTP_PORT), c.expectPort);
      EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_SMTP_SECURITY, CB_GETCURSEL, 0, 0),
                c.expectSecurity);
      press(dialog, IDCANCEL);
    });
  }
}

TEST_F(ServerSignInTest, SignInThenOkStoresTheTokenBeforeTheSettings) {
  // One scripted token reply with a 3000-character refresh token, long enough that storing it
  // needs more than one credential. The two message-box answers are used in the order the boxes
  // appear.
  host->tokens.replies.push_back({0, 200, granted(std::string(3000, 'r'))});
  host->boxes.answer(MessageBoxes::IdOk);   // サインインしてください
  host->boxes.answer(MessageBoxes::IdYes);  // use the signed-in account as login name
  const INT_PTR result = runDialog([&](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_SMTP_SERVER, "");
    chooseAuth(dialog, 2);
    SetDlgItemTextA(dialog, IDC_OAUTH_CLIENT_ID, "client-1");
    SetDlgItemTextA(dialog, IDC_OAUTH_TENANT, "organizations");
    // Not signed in yet: OK says so and the dialog stays.
    press(dialog, IDOK);
    ASSERT_EQ(host->boxes.shown.size(), 1u);
    EXPECT_EQ(host->boxes.shown[0].text, "サインインしてください");
    EXPECT_EQ(host->saves, 0);

    // Starting the sign-in opens the authorize address through the shell and keeps a listener
    // waiting for the browser's redirect.
    press(dialog, IDC_OAUTH_SIGN_IN);
    ASSERT_EQ(host->shell.opened.size(), 1u);
    const std::string address = host->shell.opened[0];
    // 70 is the length of the expected prefix; the tenant typed in the field becomes part of the
    // path.
    EXPECT_EQ(address.compare(0, 70,
                              "https://login.microsoftonline.com/organizations/oauth2/v2.0/"
                              "authorize?"),
              0)
        << address;
    EXPECT_EQ(itemText(dialog, IDC_OAUTH_ADDRESS), address);
    EXPECT_TRUE(enabled(dialog, IDC_OAUTH_COPY));
    EXPECT_TRUE(enabled(dialog, IDC_OAUTH_CANCEL));
    EXPECT_FALSE(enabled(dialog, IDC_OAUTH_SIGN_IN));

    // A foreign state is ignored; ours brings the code.
    EXPECT_EQ(browse(address, "code=evil&state=other").compare(0, 12, "HTTP/1.1 400"), 0);
    EXPECT_EQ(browse(address, "code=C0de&state=" + queryValue(address, "state"))
                  .compare(0, 12, "HTTP/1.1 200"),
              0);
    // The token exchange finishes after the reply to the browser, so the test waits until the
    // address field is cleared.
    ASSERT_TRUE(pumpUntil([&] { return itemText(dialog, IDC_OAUTH_ADDRESS).empty(); }));
    EXPECT_EQ(itemText(dialog, IDC_OAUTH_STATUS), "サインイン中: hanako@outlook.com");
    // The account from the reply's id token becomes the SMTP user once the second box, a yes/no
    // question, is answered Yes.
    EXPECT_EQ(itemText(dialog, IDC_SMTP_USER), "hanako@outlook.com");
    ASSERT_EQ(host->boxes.shown.size(), 2u);
    EXPECT_EQ(host->boxes.shown[1].type, MessageBoxes::YesNo | MessageBoxes::IconQuestion);
    EXPECT_FALSE(enabled(dialog, IDC_OAUTH_CANCEL));
    ASSERT_EQ(host->tokens.posts.size(), 1u);
    // The form posted to the token endpoint carries the code exactly as the browser sent it.
    EXPECT_NE(host->tokens.posts[0].form.find("&code=C0de&"), std::string::npos);
    // Held until OK.
    EXPECT_TRUE(host->store.credentials.empty());
    press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // After OK the refresh token reads back whole through SplitCredential, under a target built from
  // the account and the provider's server. The "#2" entry exists because 3000 characters need at
  // least two parts.
  const std::string target =
      SplitCredential::tokenTarget("hanako@outlook.com", "smtp.office365.com");
  std::string stored;
  ASSERT_EQ(SplitCredential::read(host->store, target, stored), 0u);
  EXPECT_EQ(stored, std::string(3000, 'r'));
  EXPECT_EQ(host->store.credentials.count(target + "#2"), 1u);
  EXPECT_EQ(host->server.smtpAuth, Profile::AuthOAuth);
  EXPECT_EQ(host->server.oauthProvider, Profile::OAuthMicrosoft);
  EXPECT_STREQ(host->server.oauthClientId, "client-1");
  EXPECT_STREQ(host->server.oauthTenant, "organizations");
  EXPECT_STREQ(host->server.smtpServer, "smtp.office365.com");
  EXPECT_EQ(host->saves, 1);
  // The new sign-in's account sends from now on, not a token cached before.
  EXPECT_EQ(host->drops, 1);
  const std::pair<int, std::string> line{2, "oauth sign-in ok (microsoft, hanako@outlook.com)"};
  EXPECT_NE(std::find(host->logged.begin(), host->logged.end(), line), host->logged.end());
  // No log line contains even four characters of the refresh token.
  for (const auto& logged : host->logged) EXPECT_EQ(logged.second.find("rrrr"), std::string::npos);
}

TEST_F(ServerSignInTest, CancelledSignInStoresNothing) {
  const INT_PTR result = runDialog([&](HWND dialog) {
    chooseAuth(dialog, 2);
    SetDlgItemTextA(dialog, IDC_OAUTH_CLIENT_ID, "client-1");
    press(dialog, IDC_OAUTH_SIGN_IN);
    ASSERT_EQ(host->shell.opened.size(), 1u);
    // Cancelling while the sign-in waits clears the address and returns to the not-signed-in
    // state. No token request is ever posted.
    press(dialog, IDC_OAUTH_CANCEL);
    ASSERT_TRUE(pumpUntil([&] { return itemText(dialog, IDC_OAUTH_ADDRESS).empty(); }));
    EXPECT_EQ(itemText(dialog, IDC_OAUTH_STATUS), "サインインしていません");
    EXPECT_TRUE(enabled(dialog, IDC_OAUTH_SIGN_IN));
    press(dialog, IDOK);
    ASSERT_EQ(host->boxes.shown.size(), 1u);
    EXPECT_EQ(host->boxes.shown[0].text, "サインインしてください");
    press(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(host->store.credentials.empty());
  EXPECT_TRUE(host->tokens.posts.empty());
  EXPECT_EQ(host->saves, 0);
  EXPECT_EQ(host->drops, 0);
}

// サインアウト takes effect at OK, as a sign-in does: キャンセル keeps the
// sign-in, OK deletes every part and drops the access token cached for
// sending.
TEST_F(ServerSignInTest, SignedInSettingsShowTheAccountAndSignOutTakesEffectAtOk) {
  // name labels the trace; ending is the button that closes the dialog; kept says whether the
  // stored token must survive.
  struct Case {
    const char* name;
    int method;  // chosen after the sign-out; -1: left as it was
    int ending;
    bool kept;
  };
  const Case cases[] = {
      {"back to no login, OK", 0, IDOK, false},
      {"signed out, キャンセル", -1, IDCANCEL, true},
      {"back to no login, キャンセル", 0, IDCANCEL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case restores a signed-in Google profile and rewrites the 6000-character token, because
    // the previous case may have deleted it.
    host->server.smtpAuth = Profile::AuthOAuth;
    host->server.oauthProvider = Profile::OAuthGoogle;
    std::strcpy(host->server.smtpServer, "smtp.gmail.com");
    std::strcpy(host->server.oauthClientId, "gid");
    host->store.credentials.clear();
    host->boxes.shown.clear();
    host->drops = 0;
    const std::string target = SplitCredential::tokenTarget("taro", "smtp.gmail.com");
    SplitCredential::write(host->store, target, "taro", std::string(6000, 'g'));
    // At this length the token takes three credential entries.
    ASSERT_EQ(host->store.credentials.size(), 3u);
    const INT_PTR result = runDialog([&](HWND dialog) {
      EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_SMTP_AUTH, CB_GETCURSEL, 0, 0), 3);
      EXPECT_EQ(itemText(dialog, IDC_OAUTH_STATUS), "サインイン中: taro");
      EXPECT_EQ(itemText(dialog, IDC_OAUTH_CLIENT_ID), "gid");
      EXPECT_EQ(itemText(dialog, IDC_OAUTH_SECRET), "");
      press(dialog, IDC_OAUTH_SIGN_OUT);
      EXPECT_EQ(itemText(dialog, IDC_OAUTH_STATUS), "サインインしていません");
      // Sign-out changes only what the dialog shows; the store stays untouched until OK.
      EXPECT_EQ(host->store.credentials.size(), 3u) << "deleted before OK";
      // Signed out, the provider still chosen: OK asks for a sign-in.
      press(dialog, IDOK);
      ASSERT_EQ(host->boxes.shown.size(), 1u);
      EXPECT_EQ(host->boxes.shown[0].text, "サインインしてください");
      // Rows with method 0 switch back to no login after the refused OK. The -1 row closes with
      // the provider still chosen.
      if (c.method >= 0) chooseAuth(dialog, c.method);
      press(dialog, c.ending);
    });
    EXPECT_EQ(result, c.ending);
    std::string stored;
    // Only OK with no login deletes all three entries, drops the cached access token once and
    // saves AuthNone. Either Cancel keeps the entries and the OAuth setting.
    EXPECT_EQ(SplitCredential::read(host->store, target, stored) == 0, c.kept);
    EXPECT_EQ(host->store.credentials.size(), c.kept ? 3u : 0u);
    EXPECT_EQ(host->drops, c.kept ? 0 : 1);
    EXPECT_EQ(host->server.smtpAuth, c.ending == IDOK ? Profile::AuthNone : Profile::AuthOAuth);
  }
}

// The Google secret is sent in the token request and written to its own credential, keyed by
// client id, only at OK. The login name typed beforehand already matches the account, so no
// question box appears.
TEST_F(ServerSignInTest, GoogleSecretGoesToTheTokenRequestAndToCredentialManagerAtOk) {
  host->tokens.replies.push_back({0, 200, granted("g-refresh")});
  const INT_PTR result = runDialog([&](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_SMTP_SERVER, "");
    chooseAuth(dialog, 3);
    SetDlgItemTextA(dialog, IDC_OAUTH_CLIENT_ID, "gid.apps");
    SetDlgItemTextA(dialog, IDC_OAUTH_SECRET, "GOCSPX-s");
    SetDlgItemTextA(dialog, IDC_SMTP_USER, "hanako@outlook.com");
    press(dialog, IDC_OAUTH_SIGN_IN);
    ASSERT_EQ(host->shell.opened.size(), 1u);
    const std::string address = host->shell.opened[0];
    EXPECT_NE(address.find("&access_type=offline&prompt=consent"), std::string::npos);
    EXPECT_NE(address.find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);
    // Here state comes first in the query; the percent-encoded code still reaches the form
    // unchanged.
    browse(address, "state=" + queryValue(address, "state") + "&code=4%2F0A");
    ASSERT_TRUE(pumpUntil([&] { return itemText(dialog, IDC_OAUTH_ADDRESS).empty(); }));
    ASSERT_EQ(host->tokens.posts.size(), 1u);
    EXPECT_NE(host->tokens.posts[0].form.find("client_secret=GOCSPX-s&"), std::string::npos);
    EXPECT_NE(host->tokens.posts[0].form.find("&code=4%2F0A&"), std::string::npos);
    EXPECT_TRUE(host->boxes.shown.empty());  // the account is the login name already
    press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  std::string secret;
  // The client secret is stored under a target built from the client id, separate from the token
  // target.
  ASSERT_EQ(SplitCredential::read(host->store, "Zendrik:OAuthClient:gid.apps", secret), 0u);
  EXPECT_EQ(secret, "GOCSPX-s");
  ASSERT_EQ(SplitCredential::read(
                host->store, SplitCredential::tokenTarget("hanako@outlook.com", "smtp.gmail.com"),
                secret),
            0u);
  EXPECT_EQ(secret, "g-refresh");
  EXPECT_EQ(host->server.oauthProvider, Profile::OAuthGoogle);
}
