// Any bytes behind the twentieth record either read as a section that
// writes out and reads back as itself, or leave the calendar at its
// defaults with one box; either way the next save writes a file that loads
// without a box and with the same calendar and marks.
#include "platform/ActivityLog.h"
#include "platform/SystemClock.h"
#include "settings/MailSetting.h"
#include "settings/SaveFileExtension.h"
#include "settings/SettingsStore.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Builds a header that claims SlotCount settings and follows it with that many default records
// from MailSetting::write. Whatever comes after these bytes is then read as the extension section.
std::vector<uint8_t> twentyDefaultRecords() {
  MemoryFileSystem files;
  Profile profile;
  profile.applyDefaults();
  profile.settingCount = SettingsStore::SlotCount;
  std::vector<uint8_t> bytes(Profile::RecordSize);
  profile.scramble(bytes.data());
  auto out = files.openForWrite("r");
  for (int i = 0; i < SettingsStore::SlotCount; ++i) MailSetting().write(*out);
  const std::vector<uint8_t>& records = files.files["r"];
  bytes.insert(bytes.end(), records.begin(), records.end());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once and reused by every run, because it does not depend on the input.
  static const std::vector<uint8_t> records = twentyDefaultRecords();

  SaveFileExtension read;
  // decode returns null when it accepts the bytes, so a non-null result means the section was
  // rejected.
  const bool readable = SaveFileExtension::decode(data, size, read) == nullptr;
  if (readable) {
    // An accepted section must encode to bytes that decode to an equal section. An empty encoding
    // skips the decode, so it passes only when the section read equals a default one.
    const std::vector<uint8_t> again = read.encode();
    SaveFileExtension reread;
    if (!again.empty() && SaveFileExtension::decode(again.data(), again.size(), reread) != nullptr)
      std::abort();
    if (!(reread == read)) std::abort();
  }

  MemoryFileSystem files;
  std::vector<uint8_t>& saveFile = files.files["zendrik.dat"];
  saveFile = records;
  saveFile.insert(saveFile.end(), data, data + size);
  ScriptedMessageBoxes boxes;
  SystemClock logClock;
  ActivityLog log(logClock);
  BusinessDays loadedDays;
  OccurrenceMarks loadedMarks;
  {
    SettingsStore store(files, boxes, log);
    store.setSaveFilePath("zendrik.dat");
    auto in = store.openSaveFileForRead();
    if (store.loadSaveFile(*in) != 0) std::abort();
    // Exactly one box is expected when bytes follow the records and are rejected. No bytes, or an
    // accepted section, shows none.
    const size_t told = size > 0 && !readable ? 1 : 0;
    if (boxes.shown.size() != told) std::abort();
    if (!readable && !store.businessDays().isDefault()) std::abort();
    if (!readable && !store.marks().empty()) std::abort();
    // These copies outlive the store, so they can be compared with what a fresh store loads from
    // the file that saveAll wrote.
    loadedDays = store.businessDays();
    loadedMarks = store.marks();
    if (store.saveAll() != 0) std::abort();
  }
  // Cleared so that only boxes shown by the reload are counted.
  boxes.shown.clear();
  SettingsStore reloaded(files, boxes, log);
  reloaded.setSaveFilePath("zendrik.dat");
  auto in = reloaded.openSaveFileForRead();
  if (reloaded.loadSaveFile(*in) != 0 || !boxes.shown.empty()) std::abort();
  if (!(reloaded.businessDays() == loadedDays) || !(reloaded.marks() == loadedMarks)) std::abort();
  return 0;
}
