#pragma once
// The server settings dialog: edits the Profile from template 1241, stores it
// in memory and in the save file's header on OK, and re-arms the scheduler's
// timer with the new interval.

#include <windows.h>

#include "ZendrikVersion.h"

class DialogRunner;
class SettingsDialogHost;
struct Profile;

class ServerSettingsDialog {
 public:
  enum : int { templateId = 1241 };
  static constexpr const char* Caption = ZENDRIK_TITLE;
  static constexpr const char* MessageCaption = ZENDRIK_PRODUCT;
  static constexpr const char* NoMailAddress = "メールアドレスを入力してください";
  static constexpr const char* NoSmtpServer = "SMTP サーバー名を入力してください";
  static constexpr const char* PlainPasswordQuestion =
      "パスワードが暗号化されずに送信されます。よろしいですか？";
  static constexpr const char* NoPassword = "パスワードを入力してください";
  static constexpr const char* NoLoginName = "ユーザー名を入力してください";
  static constexpr const char* PasswordNotStored = "パスワードを保存できませんでした";
  // Items of the protection list, in the order of Profile::Security, and the
  // port each is usually served on.
  static constexpr const char* SecurityNames[3] = {"なし", "STARTTLS", "SSL/TLS"};
  static constexpr int UsualPorts[3] = {25, 587, 465};
  static constexpr int MinCheckInterval = 20;
  static constexpr int MaxCheckInterval = 999;

  // Runs the dialog modally, owned by owner: 1 after OK, 2 after Cancel, -1
  // when it could not be created.
  static INT_PTR run(DialogRunner& runner, HINSTANCE module, HWND owner, SettingsDialogHost& host);

  // The dialog procedure. Its init parameter is the host; without one it
  // looks for the host behind the dialog's owner window.
  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static SettingsDialogHost* findHost(HWND dialog, LPARAM param);
  static void initDialog(HWND dialog, const Profile& profile);
  static void applyPopRule(HWND dialog);
  // A port that is some protection's usual one follows the new choice.
  static void followUsualPort(HWND dialog);
  // Asks and stores what the login needs; false keeps the dialog open.
  static bool confirmLogin(HWND dialog, SettingsDialogHost& host, const Profile& entered);
  static void readControls(HWND dialog, Profile& into);
  static void ok(HWND dialog, SettingsDialogHost& host);
  // Whether a text field holds a character code page 932 lacks, which the
  // profile keeps as 〓.
  static bool holdsCharactersOutsideShiftJis(HWND dialog);
};
