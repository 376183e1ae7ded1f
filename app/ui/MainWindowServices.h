#pragma once
// What the main window reaches the outside world through. Every entry left
// null is replaced by the real implementation; tests fill in their fakes.

#include <string>

class Clock;
class DialogRunner;
class FileSystem;
class MailSender;
class MessageBoxes;
class RunKey;
class ShellLauncher;
class AboutBox;

struct MainWindowServices {
  MessageBoxes* messageBoxes = nullptr;
  FileSystem* files = nullptr;
  Clock* clock = nullptr;
  // Delivery of scheduled and test mails; null: the SMTP dispatcher.
  MailSender* sender = nullptr;
  DialogRunner* dialogs = nullptr;
  ShellLauncher* shell = nullptr;
  AboutBox* aboutBox = nullptr;
  // Where "start with Windows" is kept; null: the user's Run key.
  RunKey* runKey = nullptr;
  // The program's own path, from which the log and save file paths follow;
  // empty: the running module's path.
  std::string programPath;
};
