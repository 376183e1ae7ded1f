/*
 * Attaches a sign-in helper to the server settings dialog as a window property, from WM_INITDIALOG
 * until WM_DESTROY. It fills the authentication list and the OAuth fields, and it enables controls
 * by the chosen method and the session's state. A browser sign-in runs through SignInSession,
 * which posts DoneMessage to the dialog. finished then keeps the refresh token in memory only. On
 * OK the dialog calls read, then store, which writes the token and any client secret, then settle,
 * which deletes tokens signed out in this dialog.
 */
#include <winsock2.h>

#include "ui/ServerSignIn.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/MessageBoxes.h"
#include "res/resource.h"
#include "settings/Profile.h"
#include "signin/CredentialStore.h"
#include "signin/OAuthEndpoints.h"
#include "signin/SplitCredential.h"
#include "signin/SystemRandom.h"
#include "ui/ServerSettingsDialog.h"
#include "ui/SettingsDialogHost.h"
#include "ui/Win32ShellLauncher.h"
#include "win32/SignInSession.h"
#include "platform/SystemErrorText.h"
#include "platform/WideText.h"
#include "ui/WindowText.h"
#include "win32/WinHttpTokenClient.h"

namespace {

// Name of the dialog property that holds the helper; of() reads it and detach removes it.
const wchar_t kProperty[] = L"ZendrikServerSignIn";
// Enabled only for the Microsoft or Google methods. applyRule then narrows tenant, secret and the
// sign-in button further.
const int kProviderControls[] = {IDC_OAUTH_CLIENT_ID, IDC_OAUTH_TENANT, IDC_OAUTH_SECRET,
                                 IDC_OAUTH_SIGN_IN, IDC_OAUTH_SIGN_OUT};
// Enabled only while a session is Waiting.
const int kWaitingControls[] = {IDC_OAUTH_ADDRESS, IDC_OAUTH_COPY, IDC_OAUTH_CANCEL};

// Server, port and protection of each provider's submission service.
struct Submission {
  const char* server;
  int port;
  int32_t security;
};
// methodChanged fills server, port and protection from these when the fields look untouched.
const Submission kMicrosoft = {"smtp.office365.com", 587, Profile::SecurityStartTls};
const Submission kGoogle = {"smtp.gmail.com", 587, Profile::SecurityStartTls};

std::string itemText(HWND dialog, int id) { return WindowText::item(dialog, id); }

// The secret edit's text; the copy on the stack is wiped.
std::string takeSecret(HWND dialog) {
  // 256 wide characters hold the 255 that EM_LIMITTEXT allows, plus the terminator.
  wchar_t text[256] = L"";
  const int length = GetDlgItemTextW(dialog, IDC_OAUTH_SECRET, text, 256);
  std::string secret = WideText::toShiftJis(std::wstring(text, length > 0 ? length : 0));
  SecureZeroMemory(text, sizeof text);
  return secret;
}

// Methods without a provider give None; signIn returns before it could use them.
OAuthEndpoints::Provider providerOf(ServerSignIn::Method method) {
  if (method == ServerSignIn::MethodMicrosoft) return OAuthEndpoints::Microsoft;
  if (method == ServerSignIn::MethodGoogle) return OAuthEndpoints::Google;
  return OAuthEndpoints::None;
}

// Only whether a token exists matters, so the copy read is wiped at once.
bool storedTokenExists(CredentialStore& store, const char* user, const char* server) {
  std::string token;
  const bool found = SplitCredential::read(store, SplitCredential::tokenTarget(user, server),
                                           token) == CredentialStore::Success;
  CredentialStore::wipe(token);
  return found;
}

}  // namespace

// Each of client, random source and shell that the host does not supply is created here and owned
// by this object. The session uses the host's where there is one.
ServerSignIn::ServerSignIn(SettingsDialogHost& host) : host_(host) {
  if (!host.signInClient()) realClient_ = std::make_unique<WinHttpTokenClient>();
  if (!host.signInRandom()) realRandom_ = std::make_unique<SystemRandom>();
  if (!host.signInShell()) realShell_ = std::make_unique<Win32ShellLauncher>();
  session_ =
      std::make_unique<SignInSession>(host.signInClient() ? *host.signInClient() : *realClient_,
                                      host.signInRandom() ? *host.signInRandom() : *realRandom_);
}

ServerSignIn::~ServerSignIn() {
  CredentialStore::wipe(refreshToken_);
  // The session goes first: its thread may still use the client.
  session_.reset();
}

// Owned through the property until detach deletes it. The list index is read back by method() as a
// Method, so a profile becomes Password, Microsoft or Google. Any other combination, such as OAuth
// with an unknown provider, is shown as None.
void ServerSignIn::attach(HWND dialog, SettingsDialogHost& host, const Profile& profile) {
  ServerSignIn* self = new ServerSignIn(host);
  SetPropW(dialog, kProperty, self);
  for (const char* name : MethodNames)
    WindowText::send(GetDlgItem(dialog, IDC_SMTP_AUTH), CB_ADDSTRING, 0, name);
  int method = MethodNone;
  if (profile.smtpAuth == Profile::AuthPassword) method = MethodPassword;
  if (profile.smtpAuth == Profile::AuthOAuth && profile.oauthProvider == Profile::OAuthMicrosoft)
    method = MethodMicrosoft;
  if (profile.smtpAuth == Profile::AuthOAuth && profile.oauthProvider == Profile::OAuthGoogle)
    method = MethodGoogle;
  SendDlgItemMessageW(dialog, IDC_SMTP_AUTH, CB_SETCURSEL, method, 0);
  // The limit is the field size minus one, leaving room for the terminator that copyItem writes in
  // read().
  SendDlgItemMessageW(dialog, IDC_OAUTH_CLIENT_ID, EM_LIMITTEXT, sizeof profile.oauthClientId - 1,
                      0);
  SendDlgItemMessageW(dialog, IDC_OAUTH_TENANT, EM_LIMITTEXT, sizeof profile.oauthTenant - 1, 0);
  SendDlgItemMessageW(dialog, IDC_OAUTH_SECRET, EM_LIMITTEXT, 255, 0);
  WindowText::setItem(dialog, IDC_OAUTH_CLIENT_ID,
                      std::string(profile.oauthClientId,
                                  strnlen(profile.oauthClientId, sizeof profile.oauthClientId))
                          .c_str());
  // An empty stored tenant is shown as DefaultTenant, and read() turns DefaultTenant back into
  // empty, so the bytes survive an unchanged OK.
  const std::string tenant(profile.oauthTenant,
                           strnlen(profile.oauthTenant, sizeof profile.oauthTenant));
  WindowText::setItem(dialog, IDC_OAUTH_TENANT,
                      tenant.empty() ? OAuthEndpoints::DefaultTenant : tenant.c_str());
  // A stored client secret is never shown: empty means "keep it".
  const std::string user(profile.smtpUser, strnlen(profile.smtpUser, sizeof profile.smtpUser));
  const std::string server(profile.smtpServer,
                           strnlen(profile.smtpServer, sizeof profile.smtpServer));
  // Shown as signed in only for an OAuth profile with a token stored for this login at this
  // server.
  self->showStatus(dialog,
                   profile.smtpAuth == Profile::AuthOAuth &&
                           storedTokenExists(host.credentials(), user.c_str(), server.c_str())
                       ? user
                       : "");
  self->showWaiting(dialog, "");
  self->applyRule(dialog);
}

// Null before attach and after detach; every caller checks for it.
ServerSignIn* ServerSignIn::of(HWND dialog) {
  return static_cast<ServerSignIn*>(GetPropW(dialog, kProperty));
}

// The property goes first, so a message arriving during the delete finds no helper.
void ServerSignIn::detach(HWND dialog) {
  ServerSignIn* self = of(dialog);
  RemovePropW(dialog, kProperty);
  delete self;  // cancels a waiting sign-in and waits for its thread
}

// An index outside the list, including CB_ERR when nothing is selected, reads as None.
ServerSignIn::Method ServerSignIn::method(HWND dialog) const {
  const LRESULT choice = SendDlgItemMessageW(dialog, IDC_SMTP_AUTH, CB_GETCURSEL, 0, 0);
  return choice >= MethodNone && choice <= MethodGoogle ? static_cast<Method>(choice) : MethodNone;
}

// Example: Microsoft chosen while Waiting enables client id, tenant and sign-out, along with
// address, copy and cancel. The secret and the sign-in button stay disabled.
void ServerSignIn::applyRule(HWND dialog) {
  const Method chosen = method(dialog);
  const bool provider = chosen == MethodMicrosoft || chosen == MethodGoogle;
  EnableWindow(GetDlgItem(dialog, IDC_SMTP_USER), chosen != MethodNone);
  EnableWindow(GetDlgItem(dialog, IDC_SMTP_PASSWORD), chosen == MethodPassword);
  for (int id : kProviderControls) EnableWindow(GetDlgItem(dialog, id), provider);
  EnableWindow(GetDlgItem(dialog, IDC_OAUTH_TENANT), chosen == MethodMicrosoft);
  EnableWindow(GetDlgItem(dialog, IDC_OAUTH_SECRET), chosen == MethodGoogle);
  const bool waiting = session_->state() == SignInSession::Waiting;
  EnableWindow(GetDlgItem(dialog, IDC_OAUTH_SIGN_IN), provider && !waiting);
  for (int id : kWaitingControls) EnableWindow(GetDlgItem(dialog, id), waiting);
}

// Example: server smtp.gmail.com, port 587 and protection None, switched to Microsoft, all count
// as untouched. They become smtp.office365.com, 587 and STARTTLS. A server or port of the user's
// own, such as 2525, leaves all three fields as they are.
void ServerSignIn::methodChanged(HWND dialog) {
  const Method chosen = method(dialog);
  if (chosen == MethodMicrosoft || chosen == MethodGoogle) {
    const Submission& usual = chosen == MethodMicrosoft ? kMicrosoft : kGoogle;
    const std::string server = itemText(dialog, IDC_SMTP_SERVER);
    const std::string port = itemText(dialog, IDC_SMTP_PORT);
    const LRESULT security = SendDlgItemMessageW(dialog, IDC_SMTP_SECURITY, CB_GETCURSEL, 0, 0);
    // Untouched (or another provider's): the provider's own.
    const bool defaults =
        (server.empty() || server == kMicrosoft.server || server == kGoogle.server) &&
        (port.empty() || port == "25" || port == "587") &&
        (security == Profile::SecurityNone || security == usual.security);
    if (defaults) {
      WindowText::setItem(dialog, IDC_SMTP_SERVER, usual.server);
      SetDlgItemInt(dialog, IDC_SMTP_PORT, usual.port, FALSE);
      SendDlgItemMessageW(dialog, IDC_SMTP_SECURITY, CB_SETCURSEL, usual.security, 0);
    }
  }
  applyRule(dialog);
}

void ServerSignIn::showStatus(HWND dialog, const std::string& account) {
  WindowText::setItem(dialog, IDC_OAUTH_STATUS,
                      account.empty() ? NotSignedIn : (std::string(SignedInAs) + account).c_str());
}

void ServerSignIn::showWaiting(HWND dialog, const std::string& address) {
  WindowText::setItem(dialog, IDC_OAUTH_ADDRESS, address.c_str());
}

// For Google, an empty secret edit falls back to the secret stored for this client id. If the read
// fails, the secret stays empty. The environment variable ZENDRIK_OAUTH_BASE is passed to
// OAuthEndpoints::testBase.
void ServerSignIn::signIn(HWND dialog) {
  const Method chosen = method(dialog);
  if (chosen != MethodMicrosoft && chosen != MethodGoogle) return;
  MessageBoxes& boxes = host_.messageBoxes();
  const unsigned error = MessageBoxes::Ok | MessageBoxes::IconHand;
  const std::string clientId = itemText(dialog, IDC_OAUTH_CLIENT_ID);
  if (clientId.empty()) {
    boxes.show(host_.dialogOwner(), NoClientId, ServerSettingsDialog::MessageCaption, error);
    return;
  }
  std::string secret;
  if (chosen == MethodGoogle) {
    secret = takeSecret(dialog);
    if (secret.empty())
      SplitCredential::read(host_.credentials(),
                            SplitCredential::clientSecretTarget(clientId.c_str()), secret);
  }
  const OAuthEndpoints endpoints(providerOf(chosen), itemText(dialog, IDC_OAUTH_TENANT), clientId,
                                 secret,
                                 OAuthEndpoints::testBase(std::getenv("ZENDRIK_OAUTH_BASE")));
  CredentialStore::wipe(secret);
  // The previous sign-in is dropped before the new one begins, so a failed begin leaves nothing
  // signed in.
  CredentialStore::wipe(refreshToken_);
  account_.clear();
  signedInWith_ = MethodNone;
  // An empty address means the session could not start. Otherwise the session reports back through
  // DoneMessage, which reaches finished().
  const std::string address = session_->begin(endpoints, dialog, DoneMessage);
  if (address.empty()) {
    boxes.show(host_.dialogOwner(), SignInFailed, ServerSettingsDialog::MessageCaption, error);
    return;
  }
  showWaiting(dialog, address);
  applyRule(dialog);
  // The shell may report success with no browser at all: the address stays
  // in the dialog to be copied.
  ShellLauncher& shell = host_.signInShell() ? *host_.signInShell() : *realShell_;
  shell.open(dialog, address.c_str());
}

// Copies the address as CF_TEXT, terminator included. Once SetClipboardData succeeds the clipboard
// owns the memory; on any failure it is freed here. A clipboard that cannot be opened leaves
// nothing changed.
void ServerSignIn::copyAddress(HWND dialog) {
  const std::string address = itemText(dialog, IDC_OAUTH_ADDRESS);
  if (address.empty() || !OpenClipboard(dialog)) return;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, address.size() + 1);
  void* bytes = memory != nullptr ? GlobalLock(memory) : nullptr;
  if (bytes != nullptr) {
    std::memcpy(bytes, address.c_str(), address.size() + 1);
    GlobalUnlock(memory);
    if (SetClipboardData(CF_TEXT, memory) == nullptr) GlobalFree(memory);
  } else if (memory != nullptr) {
    GlobalFree(memory);
  }
  CloseClipboard();
}

void ServerSignIn::cancel(HWND dialog) { session_->cancel(); }

// The token and account are copied out and the session then forgets them, so only this object
// holds the token until store or signOut wipes it. An empty login takes the account without
// asking; a different one is replaced only on Yes. Other end states show no message.
void ServerSignIn::finished(HWND dialog) {
  session_->finish();
  showWaiting(dialog, "");
  const SignInSession::State state = session_->state();
  if (state == SignInSession::SignedIn) {
    const Method chosen = method(dialog);
    refreshToken_ = session_->refreshToken();
    account_ = session_->account();
    signedInWith_ = chosen;
    session_->forgetTokens();
    const std::string user = itemText(dialog, IDC_SMTP_USER);
    if (!account_.empty() && user != account_) {
      // The login name is what the server checks the token against.
      if (user.empty() ||
          host_.messageBoxes().show(
              host_.dialogOwner(), (std::string(UseAccountQuestion) + "\n" + account_).c_str(),
              ServerSettingsDialog::MessageCaption,
              MessageBoxes::YesNo | MessageBoxes::IconQuestion) == MessageBoxes::IdYes)
        WindowText::setItem(dialog, IDC_SMTP_USER, account_.c_str());
    }
    // A provider that gave no account shows the login name instead.
    const std::string shown = account_.empty() ? itemText(dialog, IDC_SMTP_USER) : account_;
    showStatus(dialog, shown);
    const std::string line = std::string("oauth sign-in ok (") +
                             (chosen == MethodGoogle ? "google" : "microsoft") + ", " + shown + ")";
    host_.logMessage(2, line.c_str());
  } else if (state == SignInSession::Failed || state == SignInSession::TimedOut) {
    std::string text = SignInFailed;
    if (!session_->error().empty()) text += " [" + session_->error() + "]";
    host_.messageBoxes().show(host_.dialogOwner(), text.c_str(),
                              ServerSettingsDialog::MessageCaption,
                              MessageBoxes::Ok | MessageBoxes::IconHand);
  }
  applyRule(dialog);
}

// Nothing is deleted here. The target is only remembered, without duplicates, for settle after OK,
// so Cancel leaves the stored token in place.
void ServerSignIn::signOut(HWND dialog) {
  session_->cancel();
  CredentialStore::wipe(refreshToken_);
  account_.clear();
  signedInWith_ = MethodNone;
  const std::string user = itemText(dialog, IDC_SMTP_USER);
  const std::string server = itemText(dialog, IDC_SMTP_SERVER);
  const std::string target = SplitCredential::tokenTarget(user.c_str(), server.c_str());
  if (std::find(signedOut_.begin(), signedOut_.end(), target) == signedOut_.end())
    signedOut_.push_back(target);
  showStatus(dialog, "");
}

// The target that store just wrote is skipped, so signing out and then in again with the same
// login keeps the new token. Cached sign-ins are dropped whenever a token was written or removed.
void ServerSignIn::settle() {
  bool changed = !stored_.empty();
  for (const std::string& target : signedOut_) {
    if (target == stored_) continue;
    SplitCredential::remove(host_.credentials(), target);
    changed = true;
  }
  signedOut_.clear();
  stored_.clear();
  if (changed) host_.dropCachedSignIns();
}

// The provider changes only for the Microsoft and Google methods; otherwise the value already in
// the record stays.
void ServerSignIn::read(HWND dialog, Profile& into) {
  const Method chosen = method(dialog);
  into.smtpAuth = chosen == MethodPassword ? Profile::AuthPassword
                  : chosen == MethodNone   ? Profile::AuthNone
                                           : Profile::AuthOAuth;
  if (chosen == MethodMicrosoft) into.oauthProvider = Profile::OAuthMicrosoft;
  if (chosen == MethodGoogle) into.oauthProvider = Profile::OAuthGoogle;
  // Whole fields, so OK without a change leaves the record's bytes as they were.
  std::memset(into.oauthClientId, 0, sizeof into.oauthClientId);
  WindowText::copyItem(dialog, IDC_OAUTH_CLIENT_ID, into.oauthClientId, sizeof into.oauthClientId);
  std::memset(into.oauthTenant, 0, sizeof into.oauthTenant);
  WindowText::copyItem(dialog, IDC_OAUTH_TENANT, into.oauthTenant, sizeof into.oauthTenant);
  if (std::strcmp(into.oauthTenant, OAuthEndpoints::DefaultTenant) == 0)
    std::memset(into.oauthTenant, 0, sizeof into.oauthTenant);
}

// Fresh means a token from a sign-in made with the method still chosen. Example: signing in with
// Google and then choosing Microsoft is not fresh. That case then needs a stored token for the
// login and server, and one signed out in this dialog does not count. The token is written only
// when fresh; a Google secret only when one was entered.
bool ServerSignIn::store(HWND dialog, const Profile& entered) {
  MessageBoxes& boxes = host_.messageBoxes();
  const unsigned error = MessageBoxes::Ok | MessageBoxes::IconHand;
  CredentialStore& credentials = host_.credentials();
  const Method chosen = method(dialog);
  const std::string target = SplitCredential::tokenTarget(entered.smtpUser, entered.smtpServer);
  const bool fresh = !refreshToken_.empty() && signedInWith_ == chosen;
  const bool signedOut =
      std::find(signedOut_.begin(), signedOut_.end(), target) != signedOut_.end();
  if (!fresh &&
      (signedOut || !storedTokenExists(credentials, entered.smtpUser, entered.smtpServer))) {
    boxes.show(host_.dialogOwner(), SignInFirst, ServerSettingsDialog::MessageCaption, error);
    return false;
  }
  unsigned long written = CredentialStore::Success;
  if (chosen == MethodGoogle) {
    std::string secret = takeSecret(dialog);
    if (!secret.empty())
      written = SplitCredential::write(credentials,
                                       SplitCredential::clientSecretTarget(entered.oauthClientId),
                                       entered.oauthClientId, secret);
    CredentialStore::wipe(secret);
  }
  if (written == CredentialStore::Success && fresh)
    written = SplitCredential::write(credentials, target, entered.smtpUser, refreshToken_);
  if (written != CredentialStore::Success) {
    const std::string text = std::string(TokenNotStored) + "\n" + systemErrorText(written);
    boxes.show(host_.dialogOwner(), text.c_str(), ServerSettingsDialog::MessageCaption, error);
    return false;
  }
  // Remembered so settle does not remove what was just written.
  if (fresh) stored_ = target;
  CredentialStore::wipe(refreshToken_);
  signedInWith_ = MethodNone;
  return true;
}
