#include "ui/ServerSettingsDialog.h"

#include <commctrl.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/MessageBoxes.h"
#include "res/resource.h"
#include "settings/Profile.h"
#include "signin/CredentialStore.h"
#include "ui/DialogRunner.h"
#include "ui/ServerSignIn.h"
#include "ui/SettingsDialogHost.h"
#include "platform/SystemErrorText.h"
#include "platform/WideText.h"
#include "ui/WindowText.h"
#include "QorTextField.h"
#include "QorWindow.h"

namespace {

const int popControls[] = {IDC_POP_SERVER, IDC_POP_ACCOUNT, IDC_POP_PASSWORD, IDC_POP_PORT};
const int kSecurityCount = 3;
const int kLoginLimit = 127;

// A text field of the Profile into its edit, never reading past the field.
template <size_t N>
void showText(HWND dialog, int id, const char (&field)[N]) {
  char text[N + 1];
  std::memcpy(text, field, N);
  text[N] = '\0';
  WindowText::setItem(dialog, id, text);
}

void showNumber(HWND dialog, int id, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WindowText::setItem(dialog, id, text);
}

// At most N - 1 characters of the edit, always terminated.
template <size_t N>
void readText(HWND dialog, int id, char (&field)[N]) {
  WindowText::copyItem(dialog, id, field, N);
}

// The edit's text of at most 19 characters: empty gives the default, any
// other its decimal value. Pasted text can bypass the digits-only style, so
// an optional sign is taken and the value saturates instead of overflowing.
int readNumber(HWND dialog, int id, int defaultValue) {
  char text[20] = "";
  WindowText::copyItem(dialog, id, text, sizeof text);
  if (text[0] == '\0') return defaultValue;
  const char* p = text;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void limitText(HWND dialog, int id, int characters) {
  SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, characters, 0);
}

void setUpDown(HWND dialog, int id, int buddyId, int low, int high, int position) {
  SendDlgItemMessageW(dialog, id, UDM_SETBUDDY,
                      reinterpret_cast<WPARAM>(GetDlgItem(dialog, buddyId)), 0);
  SendDlgItemMessageW(dialog, id, UDM_SETRANGE32, low, high);
  SendDlgItemMessageW(dialog, id, UDM_SETPOS32, 0, position);
}

// The password edit's text; the copy on the stack is wiped.
std::string takePassword(HWND dialog) {
  wchar_t text[kLoginLimit + 1] = L"";
  const int length = GetDlgItemTextW(dialog, IDC_SMTP_PASSWORD, text, kLoginLimit + 1);
  std::string password = WideText::toShiftJis(std::wstring(text, length > 0 ? length : 0));
  SecureZeroMemory(text, sizeof text);
  return password;
}

// The name of the credential for a profile's login, "" when it has none. A
// login name kept while SMTP認証を使う is unticked still names the credential
// it once used, unless only the login in use counts.
std::string loginTarget(const Profile& profile, bool inUseOnly) {
  if (inUseOnly && profile.smtpAuth != 1) return "";
  const std::string user(profile.smtpUser, strnlen(profile.smtpUser, sizeof profile.smtpUser));
  if (user.empty()) return "";
  const std::string server(profile.smtpServer,
                           strnlen(profile.smtpServer, sizeof profile.smtpServer));
  return CredentialStore::targetName(user.c_str(), server.c_str());
}

}  // namespace

INT_PTR ServerSettingsDialog::run(DialogRunner& runner, HINSTANCE module, HWND owner,
                                  SettingsDialogHost& host) {
  // The template's up-down controls need their class registered first.
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&classes);
  return runner.run(module, templateId, owner, dialogProc, reinterpret_cast<LPARAM>(&host));
}

SettingsDialogHost* ServerSettingsDialog::findHost(HWND dialog, LPARAM param) {
  if (param) return reinterpret_cast<SettingsDialogHost*>(param);
  // Run without a host: the owner is the main window, whose object serves.
  // (GetQorWindow is for the toolkit's own classes; it reads this property.)
  QorWindow* owner = static_cast<QorWindow*>(GetPropW(
      GetWindow(dialog, GW_OWNER), WideText::fromShiftJis(QorWindow::PropWindowPtr).c_str()));
  return dynamic_cast<SettingsDialogHost*>(owner);
}

INT_PTR CALLBACK ServerSettingsDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  try {
    SettingsDialogHost* host =
        reinterpret_cast<SettingsDialogHost*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
      case WM_INITDIALOG:
        host = findHost(dialog, lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(host));
        if (host) {
          initDialog(dialog, host->profile());
          ServerSignIn::attach(dialog, *host, host->profile());
        }
        return FALSE;  // no initial keyboard focus
      case WM_DESTROY: ServerSignIn::detach(dialog); return FALSE;
      case ServerSignIn::DoneMessage:
        if (ServerSignIn* signIn = ServerSignIn::of(dialog)) signIn->finished(dialog);
        return TRUE;
      case WM_COMMAND:
        // The limits count bytes of the Shift_JIS the profile keeps; the
        // edits count characters.
        if (HIWORD(wParam) == EN_UPDATE) {
          const HWND edit = reinterpret_cast<HWND>(lParam);
          QorTextField::keepWithinBytes(edit, int(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0)));
          return TRUE;
        }
        // Until the host is known a command does nothing, but counts as
        // handled; Cancel still ends the dialog, so it can always be closed.
        if (!host) {
          if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        switch (LOWORD(wParam)) {
          case IDOK: ok(dialog, *host); return TRUE;
          case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
          case IDC_POP_BEFORE_SMTP: applyPopRule(dialog); return TRUE;
          case IDC_SMTP_AUTH:
            if (HIWORD(wParam) != CBN_SELCHANGE) return FALSE;
            if (ServerSignIn* signIn = ServerSignIn::of(dialog)) signIn->methodChanged(dialog);
            return TRUE;
          case IDC_OAUTH_SIGN_IN:
          case IDC_OAUTH_SIGN_OUT:
          case IDC_OAUTH_COPY:
          case IDC_OAUTH_CANCEL:
            if (ServerSignIn* signIn = ServerSignIn::of(dialog)) {
              const WORD id = LOWORD(wParam);
              if (id == IDC_OAUTH_SIGN_IN) signIn->signIn(dialog);
              if (id == IDC_OAUTH_SIGN_OUT) signIn->signOut(dialog);
              if (id == IDC_OAUTH_COPY) signIn->copyAddress(dialog);
              if (id == IDC_OAUTH_CANCEL) signIn->cancel(dialog);
            }
            return TRUE;
          case IDC_SMTP_SECURITY:
            if (HIWORD(wParam) != CBN_SELCHANGE) return FALSE;
            followUsualPort(dialog);
            return TRUE;
          default: return FALSE;
        }
      default: return FALSE;
    }
  } catch (...) {
    return FALSE;
  }
}

void ServerSettingsDialog::initDialog(HWND dialog, const Profile& profile) {
  WindowText::set(dialog, Caption);

  for (int id : {IDC_MAIL_ADDRESS, IDC_USER_NAME, IDC_SMTP_SERVER, IDC_POP_SERVER, IDC_POP_ACCOUNT,
                 IDC_POP_PASSWORD}) {
    limitText(dialog, id, 127);
  }
  limitText(dialog, IDC_SMTP_PORT, 5);
  limitText(dialog, IDC_POP_PORT, 5);
  limitText(dialog, IDC_CHECK_INTERVAL, 3);
  limitText(dialog, IDC_LOG_LEVEL, 1);

  showText(dialog, IDC_MAIL_ADDRESS, profile.mailAddress);
  showText(dialog, IDC_USER_NAME, profile.userName);
  showText(dialog, IDC_SMTP_SERVER, profile.smtpServer);
  showNumber(dialog, IDC_SMTP_PORT, profile.smtpPort);
  showNumber(dialog, IDC_CHECK_INTERVAL, profile.checkInterval);
  showText(dialog, IDC_POP_SERVER, profile.popServer);
  showText(dialog, IDC_POP_ACCOUNT, profile.popAccount);
  showText(dialog, IDC_POP_PASSWORD, profile.popPassword);
  showNumber(dialog, IDC_POP_PORT, profile.popPort);

  setUpDown(dialog, IDC_CHECK_INTERVAL_SPIN, IDC_CHECK_INTERVAL, MinCheckInterval, MaxCheckInterval,
            profile.checkInterval);
  setUpDown(dialog, IDC_LOG_LEVEL_SPIN, IDC_LOG_LEVEL, 0, 9, profile.logLevel);

  // POP before SMTP is never used: shown switched off, the values kept.
  CheckDlgButton(dialog, IDC_POP_BEFORE_SMTP, BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, IDC_POP_BEFORE_SMTP), FALSE);
  applyPopRule(dialog);

  for (const char* name : SecurityNames)
    WindowText::send(GetDlgItem(dialog, IDC_SMTP_SECURITY), CB_ADDSTRING, 0, name);
  const int security = profile.smtpSecurity >= 0 && profile.smtpSecurity < kSecurityCount
                           ? profile.smtpSecurity
                           : Profile::SecurityNone;
  SendDlgItemMessageW(dialog, IDC_SMTP_SECURITY, CB_SETCURSEL, security, 0);
  limitText(dialog, IDC_SMTP_USER, kLoginLimit);
  limitText(dialog, IDC_SMTP_PASSWORD, kLoginLimit);
  showText(dialog, IDC_SMTP_USER, profile.smtpUser);
  CheckDlgButton(dialog, IDC_RETRY_FAILED, profile.retryFailed != 0 ? BST_CHECKED : BST_UNCHECKED);
  // The stored password is never shown: empty means "keep it". The
  // 認証方式 list and what follows it are ServerSignIn's.
}

void ServerSettingsDialog::applyPopRule(HWND dialog) {
  const BOOL enabled = IsDlgButtonChecked(dialog, IDC_POP_BEFORE_SMTP) == BST_CHECKED;
  for (int id : popControls) EnableWindow(GetDlgItem(dialog, id), enabled);
}

void ServerSettingsDialog::followUsualPort(HWND dialog) {
  const LRESULT choice = SendDlgItemMessageW(dialog, IDC_SMTP_SECURITY, CB_GETCURSEL, 0, 0);
  if (choice < 0 || choice >= kSecurityCount) return;
  // A port of the user's own (2525, say) stays; so does an empty field.
  const int port = readNumber(dialog, IDC_SMTP_PORT, 0);
  for (int usual : UsualPorts) {
    if (port == usual) {
      showNumber(dialog, IDC_SMTP_PORT, UsualPorts[choice]);
      return;
    }
  }
}

bool ServerSettingsDialog::confirmLogin(HWND dialog, SettingsDialogHost& host,
                                        const Profile& entered) {
  MessageBoxes& boxes = host.messageBoxes();
  const unsigned error = MessageBoxes::Ok | MessageBoxes::IconHand;
  if (entered.smtpUser[0] == '\0') {
    boxes.show(host.dialogOwner(), NoLoginName, MessageCaption, error);
    return false;
  }
  std::string password = takePassword(dialog);
  const std::string target = CredentialStore::targetName(entered.smtpUser, entered.smtpServer);
  if (password.empty()) {
    // Left empty: the password stored for this login at this server stays.
    std::string stored;
    const bool found = host.credentials().read(target, stored) == CredentialStore::Success;
    CredentialStore::wipe(stored);
    if (!found) {
      boxes.show(host.dialogOwner(), NoPassword, MessageCaption, error);
      return false;
    }
  }
  if (entered.smtpSecurity == Profile::SecurityNone &&
      boxes.show(host.dialogOwner(), PlainPasswordQuestion, MessageCaption,
                 MessageBoxes::YesNo | MessageBoxes::IconQuestion) != MessageBoxes::IdYes) {
    CredentialStore::wipe(password);
    return false;
  }
  if (!password.empty()) {
    const unsigned long written = host.credentials().write(target, entered.smtpUser, password);
    CredentialStore::wipe(password);
    if (written != CredentialStore::Success) {
      const std::string text = std::string(PasswordNotStored) + "\n" + systemErrorText(written);
      boxes.show(host.dialogOwner(), text.c_str(), MessageCaption, error);
      return false;
    }
  }
  return true;
}

void ServerSettingsDialog::readControls(HWND dialog, Profile& into) {
  into.applyDefaults();
  readText(dialog, IDC_MAIL_ADDRESS, into.mailAddress);
  readText(dialog, IDC_USER_NAME, into.userName);
  readText(dialog, IDC_SMTP_SERVER, into.smtpServer);
  into.smtpPort = readNumber(dialog, IDC_SMTP_PORT, into.smtpPort);
  into.checkInterval = readNumber(dialog, IDC_CHECK_INTERVAL, into.checkInterval);
  into.logLevel = readNumber(dialog, IDC_LOG_LEVEL, into.logLevel);
  into.popBeforeSmtp = IsDlgButtonChecked(dialog, IDC_POP_BEFORE_SMTP) == BST_CHECKED ? 1 : 0;
  readText(dialog, IDC_POP_SERVER, into.popServer);
  readText(dialog, IDC_POP_ACCOUNT, into.popAccount);
  readText(dialog, IDC_POP_PASSWORD, into.popPassword);
  into.popPort = readNumber(dialog, IDC_POP_PORT, into.popPort);
  const LRESULT security = SendDlgItemMessageW(dialog, IDC_SMTP_SECURITY, CB_GETCURSEL, 0, 0);
  into.smtpSecurity = security > 0 && security < kSecurityCount ? static_cast<int32_t>(security)
                                                                : Profile::SecurityNone;
  readText(dialog, IDC_SMTP_USER, into.smtpUser);
  // Read, never left to the defaults: those have it on, a file of before has it off.
  into.retryFailed = IsDlgButtonChecked(dialog, IDC_RETRY_FAILED) == BST_CHECKED ? 1 : 0;
  into.settingCount = 20;
}

void ServerSettingsDialog::ok(HWND dialog, SettingsDialogHost& host) {
  Profile entered;
  readControls(dialog, entered);
  entered.keepSignInOf(host.profile());
  ServerSignIn* signIn = ServerSignIn::of(dialog);
  if (signIn) signIn->read(dialog, entered);

  const char* missing = nullptr;
  if (entered.mailAddress[0] == '\0') {
    missing = NoMailAddress;
  } else if (entered.smtpServer[0] == '\0') {
    missing = NoSmtpServer;
  }
  if (missing) {
    host.messageBoxes().show(host.dialogOwner(), missing, MessageCaption,
                             MessageBoxes::Ok | MessageBoxes::IconHand);
    return;
  }
  // The password is stored before the Profile changes: a failure leaves both.
  if (entered.smtpAuth == 1 && !confirmLogin(dialog, host, entered)) return;
  if (entered.smtpAuth == Profile::AuthOAuth && (!signIn || !signIn->store(dialog, entered)))
    return;

  entered.version = Profile::DialogVersion;
  Profile& profile = host.profile();
  const std::string oldTarget = loginTarget(profile, false);
  bool stored = true;
  // The entered record has no lastCheck, so this differs whenever the
  // scheduler has run once: the header is rewritten on nearly every OK.
  if (std::memcmp(&entered, &profile, sizeof(Profile)) != 0) {
    const LocalTime lastCheck = profile.lastCheck;
    profile = entered;
    profile.lastCheck = lastCheck;
    if (profile.checkInterval < MinCheckInterval) profile.checkInterval = MinCheckInterval;
    host.logMessage(6, "write profile");
    // A failure shows its own message; the dialog still ends.
    stored = host.saveProfile() == 0;
  }
  // The old login's password goes once the file no longer names it (only
  // that exact credential: nothing else of the store is ours to judge).
  if (stored && !oldTarget.empty() && oldTarget != loginTarget(profile, true))
    host.credentials().remove(oldTarget);
  if (signIn) signIn->settle();
  host.armTimer();
  // Kept as 〓, as in the form, and said the same way.
  if (stored && holdsCharactersOutsideShiftJis(dialog))
    host.messageBoxes().show(host.dialogOwner(),
                             "送信できない文字が含まれています（〓として送られます）",
                             MessageCaption, MessageBoxes::Ok | MessageBoxes::IconExclamation);
  EndDialog(dialog, IDOK);
}

bool ServerSettingsDialog::holdsCharactersOutsideShiftJis(HWND dialog) {
  for (int id : {IDC_MAIL_ADDRESS, IDC_USER_NAME, IDC_SMTP_SERVER, IDC_SMTP_USER}) {
    bool lossless = true;
    WindowText::item(dialog, id, &lossless);
    if (!lossless) return true;
  }
  return false;
}
