#include "SettingsStore.h"

#include "FileSystem.h"
#include "MessageBoxes.h"
#include "OpenedFile.h"

#include <algorithm>

namespace {

const char* const OpenFailed = "ファイルオープン中にエラーが発生しました";
const char* const WriteFailed = "ファイル書き込み中にエラーが発生しました";

}  // namespace

SettingsStore::SettingsStore(FileSystem& files, MessageBoxes& boxes) : files_(files), boxes_(boxes) {
  profile.applyDefaults();
}

SettingsStore::~SettingsStore() { closeLog(logHandle); }

void SettingsStore::fillDefaultSlots() {
  for (auto& setting : slots) setting = std::make_unique<MailSetting>();
}

MailSetting* SettingsStore::slot(int index) const {
  return index >= 0 && index < SlotCount ? slots[index].get() : nullptr;
}

MailSetting* SettingsStore::snapshotSlot(int index) const {
  return index >= 0 && index < SlotCount ? snapshot[index].get() : nullptr;
}

std::unique_ptr<OpenedFile> SettingsStore::openSaveFileForRead() { return files_.openForRead(saveFilePath); }

void SettingsStore::showError(const char* text) {
  boxes_.show(owner, text, Caption, MessageBoxes::Ok | MessageBoxes::IconHand);
}

// The new file is written beside the old one and only then put in its place,
// so a save cut short anywhere leaves the previous file as it was.
std::string SettingsStore::replacementPath() const { return saveFilePath + ".new"; }

int SettingsStore::loadSaveFile(OpenedFile& file) {
  writeLog(logHandle, profile.logLevel, 6, "read save file");
  if (file.read(&profile, Profile::RecordSize) != static_cast<int32_t>(Profile::RecordSize)) return -1;
  profile.unscrambleInPlace();
  if (!profile.hasMagic()) return -2;
  profile.terminateTexts();

  // The list has twenty slots: records past the twentieth are ignored.
  const int count = std::clamp<int32_t>(profile.settingCount, 0, SlotCount);
  std::array<std::unique_ptr<MailSetting>, SlotCount> loaded;
  for (int i = 0; i < count; ++i) {
    loaded[i] = MailSetting::read(file);
    if (!loaded[i]) return -1;
  }
  for (int i = count; i < SlotCount; ++i) loaded[i] = std::make_unique<MailSetting>();

  for (int i = 0; i < SlotCount; ++i) {
    snapshot[i] = loaded[i]->clone();
    slots[i] = std::move(loaded[i]);
  }
  modified = false;
  return 0;
}

std::unique_ptr<OpenedFile> SettingsStore::openReplacement(const std::string& newPath) {
  std::unique_ptr<OpenedFile> out = files_.openForWrite(newPath);
  if (!out) showError(OpenFailed);
  return out;
}

bool SettingsStore::writeProfileHeader(OpenedFile& out) {
  uint8_t header[Profile::RecordSize];
  profile.scramble(header);
  return out.write(header, sizeof header);
}

int SettingsStore::abandonReplacement(OpenedFile& out, const std::string& newPath,
                                      const char* errorText) {
  out.close();
  files_.remove(newPath);
  if (errorText) showError(errorText);
  return -1;
}

int SettingsStore::putReplacementInPlace(OpenedFile& out, const std::string& newPath) {
  if (!out.close()) return abandonReplacement(out, newPath, WriteFailed);
  if (!files_.replace(newPath, saveFilePath)) {
    files_.remove(newPath);
    showError(OpenFailed);
    return -1;
  }
  return 0;
}

int SettingsStore::saveAll() {
  const std::string newPath = replacementPath();
  std::unique_ptr<OpenedFile> out = openReplacement(newPath);
  if (!out) return -1;

  // The file gets all twenty records, so its header must say so: a count
  // kept from an older file would drop the later slots at the next load.
  profile.settingCount = SlotCount;
  if (!writeProfileHeader(*out)) return abandonReplacement(*out, newPath, WriteFailed);
  for (const auto& setting : slots) {
    const int result = setting ? setting->write(*out) : MailSetting().write(*out);
    if (result != 0) return abandonReplacement(*out, newPath, nullptr);
  }
  if (putReplacementInPlace(*out, newPath) != 0) return -1;

  for (int i = 0; i < SlotCount; ++i) {
    snapshot[i] = slots[i] ? slots[i]->clone() : std::make_unique<MailSetting>();
  }
  modified = false;
  return 0;
}

bool SettingsStore::currentFileIsReadable() {
  std::unique_ptr<OpenedFile> current = files_.openForRead(saveFilePath);
  if (!current) return !files_.exists(saveFilePath);
  uint8_t header[Profile::RecordSize];
  return current->read(header, sizeof header) == static_cast<int32_t>(sizeof header);
}

int SettingsStore::saveProfile() {
  // A file held by another program or cut short on disk is not ours to
  // replace: what it holds is not known, so it stays as it is.
  if (!currentFileIsReadable()) {
    showError(OpenFailed);
    return -1;
  }
  const std::string newPath = replacementPath();
  std::unique_ptr<OpenedFile> out = openReplacement(newPath);
  if (!out) return -1;

  // The records come from `snapshot`, not from the current file: that file
  // may hold fewer records than the header now announces (the settings
  // dialog stores twenty), and `snapshot` is exactly what was last saved or
  // loaded. So the header always announces the twenty records behind it.
  profile.settingCount = SlotCount;
  if (!writeProfileHeader(*out)) return abandonReplacement(*out, newPath, WriteFailed);
  for (const auto& setting : snapshot) {
    const int result = setting ? setting->write(*out) : MailSetting().write(*out);
    if (result != 0) return abandonReplacement(*out, newPath, WriteFailed);
  }
  return putReplacementInPlace(*out, newPath);
}
