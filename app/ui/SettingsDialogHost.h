#pragma once
// What the server settings dialog needs of the main window. MainWindow is
// the real host; tests give their own.

#include <windows.h>

class CredentialStore;
class MessageBoxes;
class RandomSource;
class ShellLauncher;
class TokenClient;
struct Profile;

class SettingsDialogHost {
 public:
  virtual ~SettingsDialogHost() = default;

  // The server settings the dialog shows and stores into.
  virtual Profile& profile() = 0;
  // Rewrites the save file's header; 0 or -1 (the host shows its message).
  virtual int saveProfile() = 0;
  // A log line at the given message level, against the configured level.
  virtual void logMessage(int level, const char* text) = 0;
  // Stops timer 1030 and starts it again with the profile's check interval.
  virtual void armTimer() = 0;
  virtual MessageBoxes& messageBoxes() = 0;
  // Owner of the dialog's message boxes.
  virtual HWND dialogOwner() = 0;
  // Where the SMTP password is kept.
  virtual CredentialStore& credentials() = 0;
  // A sign-out or a new sign-in took effect at OK: access tokens cached for
  // sending are no longer used.
  virtual void dropCachedSignIns() = 0;

  // The sign-in's outside world: the token endpoint, the random source and
  // the shell that opens the browser. Null: the real ones.
  virtual TokenClient* signInClient() { return nullptr; }
  virtual RandomSource* signInRandom() { return nullptr; }
  virtual ShellLauncher* signInShell() { return nullptr; }
};
