#pragma once
// What the main window reaches the outside world through. The entry point
// hands in the real implementations; tests hand in their fakes.

#include <string>

class AboutBox;
class Clock;
class CredentialStore;
class DialogRunner;
class FilePicker;
class FileSystem;
class MailSender;
class MessageBoxes;
class NetworkWait;
class RunKey;
class ShellLauncher;
class WorkerThread;

struct MainWindowServices {
  MessageBoxes& messageBoxes;
  FileSystem& files;
  // Stamps the log lines and drives the scheduler.
  const Clock& clock;
  // Delivery of scheduled and test mails.
  MailSender& sender;
  DialogRunner& dialogs;
  ShellLauncher& shell;
  AboutBox& aboutBox;
  // Where "start with Windows" is kept.
  RunKey& runKey;
  // Where the SMTP password is kept.
  CredentialStore& credentials;
  // The program's own path, from which the log and save file paths follow.
  std::string programPath;
  // The thread mail goes out on; null runs every job at once, on the
  // window's thread (tests).
  WorkerThread* workerThread = nullptr;
  // What the first run after a resume waits for; null waits for nothing.
  NetworkWait* networkWait = nullptr;
  // Where files to attach are chosen; null offers none.
  FilePicker* filePicker = nullptr;
};
