#pragma once

#include "platform/ActivityLog.h"
#include "settings/MailSetting.h"
#include "settings/Profile.h"
#include "settings/SaveFileExtension.h"
#include "ZendrikVersion.h"

#include <array>
#include <memory>
#include <string>

class ActivityLog;
class FileSystem;
class MessageBoxes;
class OpenedFile;

// The server settings, the twenty mail settings and the business-day
// calendar as the main window holds them, and their save file.
class SettingsStore {
 public:
  static constexpr int SlotCount = 20;
  static constexpr const char* Caption = ZENDRIK_PRODUCT;

  // The log follows the level of this store's Profile while the store lives.
  SettingsStore(FileSystem& files, MessageBoxes& boxes, ActivityLog& log);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Reads the save file: 0, -1 (read error) or -2 (not a save file). A
  // damaged or foreign extension after the records is logged, told in one
  // box and left out: the load still answers 0, with the defaults in its
  // place, and the next save does not write it back.
  int loadSaveFile(OpenedFile& file);
  // Header and all twenty slots; refreshes the snapshot and clears
  // `modified`. 0, or -1 with `modified` set.
  int saveAll();
  // For a start that found no save file: until a save has created it, a
  // save never replaces a file that appeared meanwhile (then -1 after a
  // box, that file as it was).
  void expectNewFile() { createOnly_ = true; }
  // Rewrites the header; the records behind it are those of `snapshot`, the
  // ones last saved or loaded, and then the calendar as it is now. Refuses (-1, previous file
  // untouched) when the current file exists but cannot be read. 0 or -1.
  int saveProfile();
  // saveProfile without a box: the text the box would have shown goes to
  // *errorText instead (null after success). For the timer's path.
  int saveProfileQuietly(const char** errorText);

  // The save file opened for reading, or null when there is none.
  std::unique_ptr<OpenedFile> openSaveFileForRead();

  void applyProfileDefaults() { profile_.applyDefaults(); }
  // Puts a new default record in every slot: a new list, nothing unsaved.
  // The marks stay with the settings saved until saveAll saves the new list,
  // which drops them: they named the occurrences of the old one.
  void fillDefaultSlots();
  // Every slot back to a copy of what was last loaded or saved (the marks
  // stay, whatever a new list would have done to them).
  void revertToSnapshot();
  MailSetting* slot(int index) const;
  MailSetting* snapshotSlot(int index) const;
  // Puts the record in the slot as it is; `modified` stays.
  void setSlot(int index, std::unique_ptr<MailSetting> setting);
  // Puts the record in the slot and marks the list modified unless the slot
  // held an equal record; answers `modified`.
  bool commitSlot(int index, std::unique_ptr<MailSetting> setting);

  // Program-wide, like the profile: the next saveAll or saveProfile writes
  // it; nothing marks the list `modified`.
  const BusinessDays& businessDays() const { return extension_.businessDays; }
  void setBusinessDays(const BusinessDays& days) { extension_.businessDays = days; }
  // The occurrences skipped or sent early, the same way: kept with their
  // setting's index, the next saveAll or saveProfile writes them. Nothing
  // here drops old ones; the scheduler prunes them before it saves.
  const OccurrenceMarks& marks() const { return extension_.marks; }
  void setMarks(const OccurrenceMarks& marks) { extension_.marks = marks; }
  // The send plan window's size as the user left it (96 DPI), the same way.
  const SaveFileExtension::WindowSize& planWindowSize() const { return extension_.planWindow; }
  void setPlanWindowSize(const SaveFileExtension::WindowSize& size) {
    extension_.planWindow = size;
  }

  Profile& profile() { return profile_; }
  const Profile& profile() const { return profile_; }
  ActivityLog& log() const { return log_; }
  // Whether the slots hold edits that the save file does not.
  bool modified() const { return modified_; }
  const std::string& saveFilePath() const { return saveFilePath_; }
  void setSaveFilePath(const std::string& path) { saveFilePath_ = path; }
  // Window that owns the message boxes.
  void setOwner(void* owner) { owner_ = owner; }

 private:
  // The file part of saveAll. 0 or -1.
  int writeAll();
  std::string replacementPath() const;
  void showError(const char* text);
  // Null (after the error box) when the replacement cannot be created.
  std::unique_ptr<OpenedFile> openReplacement(const std::string& newPath);
  bool writeProfileHeader(OpenedFile& out);
  // What follows the records: the extension, or nothing while all of it is
  // default and no entry of a later program was read.
  // Each setting's files are those of the record written for it; the marks
  // go only with `withMarks`.
  bool writeExtension(OpenedFile& out,
                      const std::array<std::unique_ptr<MailSetting>, SlotCount>& records,
                      bool withMarks);
  // Reads the rest of the file as the extension: null (`extension` as read,
  // or untouched when the file ends there) or why it is none.
  const char* readExtension(OpenedFile& file, SaveFileExtension& extension);
  // False when a save file is there but cannot be opened or is shorter than
  // a header.
  bool currentFileIsReadable();
  // Closes and deletes the unfinished replacement, shows errorText unless it
  // is null, and answers -1.
  int abandonReplacement(OpenedFile& out, const std::string& newPath, const char* errorText);
  // Closes the written replacement and moves it over the save file (or, while
  // createOnly_, to where no file is). 0 or -1.
  int putReplacementInPlace(OpenedFile& out, const std::string& newPath);

  FileSystem& files_;
  MessageBoxes& boxes_;
  ActivityLog& log_;
  Profile profile_;
  std::array<std::unique_ptr<MailSetting>, SlotCount> slots_;
  std::array<std::unique_ptr<MailSetting>, SlotCount> snapshot_;
  SaveFileExtension extension_;
  bool modified_ = false;
  bool newList_ = false;  // the slots hold a new list that saveAll has not saved
  std::string saveFilePath_;
  void* owner_ = nullptr;
  bool createOnly_ = false;
  bool quiet_ = false;
  const char* quietError_ = nullptr;
};
