#include "settings/SettingsStore.h"

#include "platform/ActivityLog.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/OpenedFile.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const char* const OpenFailed = "ファイルオープン中にエラーが発生しました";
const char* const WriteFailed = "ファイル書き込み中にエラーが発生しました";
const char* const ExtensionUnreadable =
    "保存ファイルの営業日などの設定を読み込めませんでした。\n"
    "既定の設定で続けます。次に保存するとき、読めなかった設定は書き込まれません。";

}  // namespace

SettingsStore::SettingsStore(FileSystem& files, MessageBoxes& boxes, ActivityLog& log)
    : files_(files), boxes_(boxes), log_(log) {
  profile_.applyDefaults();
  log_.followLevel(&profile_.logLevel);
}

SettingsStore::~SettingsStore() {
  if (log_.follows(&profile_.logLevel)) log_.followLevel(nullptr);
}

void SettingsStore::fillDefaultSlots() {
  for (auto& setting : slots_) setting = std::make_unique<MailSetting>();
  modified_ = false;
  newList_ = true;
}

void SettingsStore::revertToSnapshot() {
  for (int i = 0; i < SlotCount; ++i) {
    slots_[i] = snapshot_[i] ? snapshot_[i]->clone() : std::make_unique<MailSetting>();
  }
  modified_ = false;
  newList_ = false;
}

void SettingsStore::setSlot(int index, std::unique_ptr<MailSetting> setting) {
  slots_.at(static_cast<size_t>(index)) = std::move(setting);
}

bool SettingsStore::commitSlot(int index, std::unique_ptr<MailSetting> setting) {
  const MailSetting* current = slot(index);
  if (!(current && current->equals(setting.get()))) modified_ = true;
  setSlot(index, std::move(setting));
  return modified_;
}

MailSetting* SettingsStore::slot(int index) const {
  return index >= 0 && index < SlotCount ? slots_[index].get() : nullptr;
}

MailSetting* SettingsStore::snapshotSlot(int index) const {
  return index >= 0 && index < SlotCount ? snapshot_[index].get() : nullptr;
}

std::unique_ptr<OpenedFile> SettingsStore::openSaveFileForRead() {
  return files_.openForRead(saveFilePath_);
}

void SettingsStore::showError(const char* text) {
  if (quiet_) {
    quietError_ = text;
    return;
  }
  boxes_.show(owner_, text, Caption, MessageBoxes::Ok | MessageBoxes::IconHand);
}

// The new file is written beside the old one and only then put in its place,
// so a save cut short anywhere leaves the previous file as it was.
std::string SettingsStore::replacementPath() const { return saveFilePath_ + ".new"; }

int SettingsStore::loadSaveFile(OpenedFile& file) {
  log_.write(6, "read save file");
  if (file.read(&profile_, Profile::RecordSize) != static_cast<int32_t>(Profile::RecordSize))
    return -1;
  profile_.unscrambleInPlace();
  if (!profile_.hasMagic()) return -2;
  profile_.terminateTexts();
  profile_.dropUnknownChoices();

  // The list has twenty slots: records past the twentieth are ignored.
  const int count = std::clamp<int32_t>(profile_.settingCount, 0, SlotCount);
  std::array<std::unique_ptr<MailSetting>, SlotCount> loaded;
  for (int i = 0; i < count; ++i) {
    loaded[i] = MailSetting::read(file);
    if (!loaded[i]) return -1;
  }
  for (int i = count; i < SlotCount; ++i) loaded[i] = std::make_unique<MailSetting>();

  // Only a file of twenty records carries the extension: this program always
  // writes twenty, and behind more the bytes are further records.
  SaveFileExtension extension;
  const char* extensionFailure =
      profile_.settingCount == SlotCount ? readExtension(file, extension) : nullptr;

  for (int i = 0; i < SlotCount; ++i) {
    loaded[i]->attachments = std::move(extension.attachments[i]);
    extension.attachments[i].clear();
    snapshot_[i] = loaded[i]->clone();
    slots_[i] = std::move(loaded[i]);
  }
  extension_ = std::move(extension);
  modified_ = false;
  newList_ = false;
  // The header and the records are good: the program runs on with the
  // defaults, and the user learns once why the calendar is gone.
  if (extensionFailure) {
    log_.write(1, "read extension failed [%s]", extensionFailure);
    boxes_.show(owner_, ExtensionUnreadable, Caption,
                MessageBoxes::Ok | MessageBoxes::IconExclamation);
  }
  return 0;
}

const char* SettingsStore::readExtension(OpenedFile& file, SaveFileExtension& extension) {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> chunk(4096);
  for (;;) {
    const int32_t got = file.read(chunk.data(), static_cast<uint32_t>(chunk.size()));
    if (got < 0) return "read error";
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    if (bytes.size() > SaveFileExtension::MaxSize) return "bad length";
    if (static_cast<size_t>(got) < chunk.size()) break;
  }
  if (bytes.empty()) return nullptr;
  return SaveFileExtension::decode(bytes.data(), bytes.size(), extension);
}

std::unique_ptr<OpenedFile> SettingsStore::openReplacement(const std::string& newPath) {
  std::unique_ptr<OpenedFile> out = files_.openForWrite(newPath);
  if (!out) showError(OpenFailed);
  return out;
}

bool SettingsStore::writeExtension(
    OpenedFile& out, const std::array<std::unique_ptr<MailSetting>, SlotCount>& records,
    bool withMarks) {
  // Each setting's files go with the record written for it.
  for (int i = 0; i < SlotCount; ++i)
    extension_.attachments[i] = records[i] ? records[i]->attachments : std::vector<std::string>();
  std::vector<uint8_t> bytes;
  if (withMarks) {
    bytes = extension_.encode();
  } else {
    SaveFileExtension withoutMarks = extension_;
    withoutMarks.marks = OccurrenceMarks();
    bytes = withoutMarks.encode();
  }
  return bytes.empty() || out.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool SettingsStore::writeProfileHeader(OpenedFile& out) {
  uint8_t header[Profile::RecordSize];
  profile_.scramble(header);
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
  if (!(createOnly_ ? files_.moveNew(newPath, saveFilePath_)
                    : files_.replace(newPath, saveFilePath_))) {
    files_.remove(newPath);
    showError(OpenFailed);
    return -1;
  }
  createOnly_ = false;
  return 0;
}

int SettingsStore::saveAll() {
  // A failed save (it said so) leaves the edits only in memory: the exit
  // question must still come up.
  if (writeAll() != 0) {
    modified_ = true;
    return -1;
  }
  for (int i = 0; i < SlotCount; ++i) {
    snapshot_[i] = slots_[i] ? slots_[i]->clone() : std::make_unique<MailSetting>();
  }
  modified_ = false;
  if (newList_) extension_.marks = OccurrenceMarks();
  newList_ = false;
  return 0;
}

int SettingsStore::writeAll() {
  const std::string newPath = replacementPath();
  std::unique_ptr<OpenedFile> out = openReplacement(newPath);
  if (!out) return -1;

  // The file gets all twenty records, so its header must say so: a count
  // kept from an older file would drop the later slots at the next load.
  profile_.settingCount = SlotCount;
  if (!writeProfileHeader(*out)) return abandonReplacement(*out, newPath, WriteFailed);
  for (const auto& setting : slots_) {
    const int result = setting ? setting->write(*out) : MailSetting().write(*out);
    if (result != 0) return abandonReplacement(*out, newPath, nullptr);
  }
  if (!writeExtension(*out, slots_, !newList_)) return abandonReplacement(*out, newPath, nullptr);
  return putReplacementInPlace(*out, newPath);
}

bool SettingsStore::currentFileIsReadable() {
  std::unique_ptr<OpenedFile> current = files_.openForRead(saveFilePath_);
  if (!current) return !files_.exists(saveFilePath_);
  uint8_t header[Profile::RecordSize];
  return current->read(header, sizeof header) == static_cast<int32_t>(sizeof header);
}

int SettingsStore::saveProfileQuietly(const char** errorText) {
  quiet_ = true;
  quietError_ = nullptr;
  const int result = saveProfile();
  quiet_ = false;
  *errorText = result == 0 ? nullptr : quietError_ ? quietError_ : WriteFailed;
  return result;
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
  profile_.settingCount = SlotCount;
  if (!writeProfileHeader(*out)) return abandonReplacement(*out, newPath, WriteFailed);
  for (const auto& setting : snapshot_) {
    const int result = setting ? setting->write(*out) : MailSetting().write(*out);
    if (result != 0) return abandonReplacement(*out, newPath, WriteFailed);
  }
  if (!writeExtension(*out, snapshot_, true)) return abandonReplacement(*out, newPath, WriteFailed);
  return putReplacementInPlace(*out, newPath);
}
