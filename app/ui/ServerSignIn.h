#pragma once
// The sign-in part of the server settings dialog: the 認証方式 list, the
// provider's client fields, サインイン / サインアウト, the status line and,
// while a sign-in waits, the address the browser was sent to with コピー
// and キャンセル. One object per open dialog, kept in a window property.
// Tokens got here are held until OK and written then, before the Profile
// changes, as the password is; a サインアウト takes effect at OK too, so
// キャンセル undoes both.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class RandomSource;
class SettingsDialogHost;
class ShellLauncher;
class SignInSession;
class TokenClient;
struct Profile;

class ServerSignIn {
 public:
  // Posted by the sign-in's thread when it has ended.
  static constexpr UINT DoneMessage = WM_APP + 29;
  // Items of the 認証方式 list, in this order.
  enum Method { MethodNone = 0, MethodPassword = 1, MethodMicrosoft = 2, MethodGoogle = 3 };
  static constexpr const char* MethodNames[4] = {"なし", "パスワード", "Microsoft でサインイン",
                                                 "Google でサインイン"};
  static constexpr const char* SignInFirst = "サインインしてください";
  static constexpr const char* NotSignedIn = "サインインしていません";
  static constexpr const char* SignedInAs = "サインイン中: ";
  static constexpr const char* SignInFailed = "サインインできませんでした";
  static constexpr const char* NoClientId = "クライアントIDを入力してください";
  static constexpr const char* TokenNotStored = "サインイン情報を保存できませんでした";
  static constexpr const char* UseAccountQuestion =
      "サインインしたアカウントとユーザー名が異なります。\n"
      "サインインしたアカウントをユーザー名にしますか？";

  // Fills the controls from the Profile and keeps the object with the dialog.
  static void attach(HWND dialog, SettingsDialogHost& host, const Profile& profile);
  // The dialog's object, or null before attach and after detach.
  static ServerSignIn* of(HWND dialog);
  // Ends a waiting sign-in and frees the object (WM_DESTROY).
  static void detach(HWND dialog);

  // The login name and password are enabled for パスワード, the login name
  // and the provider's fields for a provider.
  void applyRule(HWND dialog);
  // A new choice in the list; a provider fills the usual server, port and
  // protection while those still hold the defaults.
  void methodChanged(HWND dialog);
  void signIn(HWND dialog);
  void signOut(HWND dialog);
  void copyAddress(HWND dialog);
  void cancel(HWND dialog);
  // The sign-in's thread has ended (DoneMessage).
  void finished(HWND dialog);
  // The list's choice and the provider's fields into the entered Profile.
  void read(HWND dialog, Profile& into);
  // At OK with a provider chosen: writes a new refresh token (and Google's
  // client secret) or finds the stored one not signed out; false keeps the
  // dialog open.
  bool store(HWND dialog, const Profile& entered);
  // At OK, once it ends the dialog: deletes the tokens signed out (but the
  // one just stored) and, after any change, drops the host's cached access
  // tokens.
  void settle();

 private:
  ServerSignIn(SettingsDialogHost& host);
  ~ServerSignIn();

  Method method(HWND dialog) const;
  void showStatus(HWND dialog, const std::string& account);
  void showWaiting(HWND dialog, const std::string& address);

  SettingsDialogHost& host_;
  // The real outside world, made when the host gives none.
  std::unique_ptr<TokenClient> realClient_;
  std::unique_ptr<RandomSource> realRandom_;
  std::unique_ptr<ShellLauncher> realShell_;
  std::unique_ptr<SignInSession> session_;
  // What the last sign-in gave, until OK.
  std::string refreshToken_;
  std::string account_;
  Method signedInWith_ = MethodNone;
  // Targets signed out in this dialog, deleted at OK.
  std::vector<std::string> signedOut_;
  // The target whose token store() wrote, or empty.
  std::string stored_;
};
