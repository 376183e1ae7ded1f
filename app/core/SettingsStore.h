#pragma once

#include "ActivityLog.h"
#include "MailSetting.h"
#include "Profile.h"

#include <array>
#include <memory>
#include <string>

class FileSystem;
class MessageBoxes;
class OpenedFile;

// The server settings and the twenty mail settings as the main window holds
// them, and their save file.
class SettingsStore {
 public:
  static constexpr int SlotCount = 20;
  static constexpr const char* Caption = "Zendrik";

  SettingsStore(FileSystem& files, MessageBoxes& boxes);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Reads the save file: 0, -1 (read error) or -2 (not a save file).
  int loadSaveFile(OpenedFile& file);
  // Header and all twenty slots; refreshes `snapshot`. 0 or -1.
  int saveAll();
  // Rewrites the header; the records behind it are those of `snapshot`, the
  // ones last saved or loaded. Refuses (-1, previous file untouched) when
  // the current file exists but cannot be read. 0 or -1.
  int saveProfile();

  // The save file opened for reading, or null when there is none.
  std::unique_ptr<OpenedFile> openSaveFileForRead();

  void applyProfileDefaults() { profile.applyDefaults(); }
  // Puts a new default record in every slot.
  void fillDefaultSlots();
  MailSetting* slot(int index) const;
  MailSetting* snapshotSlot(int index) const;

  Profile profile;
  std::array<std::unique_ptr<MailSetting>, SlotCount> slots;
  std::array<std::unique_ptr<MailSetting>, SlotCount> snapshot;
  bool modified = false;
  std::string saveFilePath;
  LogHandle logHandle = InvalidLogHandle;  // closed with the store
  void* owner = nullptr;  // window that owns the message boxes

 private:
  std::string replacementPath() const;
  void showError(const char* text);
  // Null (after the error box) when the replacement cannot be created.
  std::unique_ptr<OpenedFile> openReplacement(const std::string& newPath);
  bool writeProfileHeader(OpenedFile& out);
  // False when a save file is there but cannot be opened or is shorter than
  // a header.
  bool currentFileIsReadable();
  // Closes and deletes the unfinished replacement, shows errorText unless it
  // is null, and answers -1.
  int abandonReplacement(OpenedFile& out, const std::string& newPath, const char* errorText);
  // Closes the written replacement and moves it over the save file. 0 or -1.
  int putReplacementInPlace(OpenedFile& out, const std::string& newPath);

  FileSystem& files_;
  MessageBoxes& boxes_;
};
