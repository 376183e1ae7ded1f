// Any bytes either load as records or are rejected, without touching memory
// outside the input; a whole save file likewise loads or fails with -1/-2.
#include "platform/ActivityLog.h"
#include "platform/OpenedFile.h"
#include "platform/SystemClock.h"
#include "settings/MailSetting.h"
#include "settings/SettingsStore.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The count is taken before anything is read, so the final check can show that every setting
  // read or loaded from this input was destroyed again.
  const int live = MailSetting::liveSettingCount();
  MemoryFileSystem files;
  files.files["records"].assign(data, data + size);
  {
    auto in = files.openForRead("records");
    // Records are read one after another until read returns null, at the end of the bytes or at a
    // record it rejects. Each record that comes back must have its texts ending inside their
    // limits and its ownership bits cleared.
    while (auto setting = MailSetting::read(*in)) {
      if (std::strlen(setting->name) >= MailSetting::NameSize ||
          std::strlen(setting->subject) >= MailSetting::SubjectSize ||
          std::strlen(setting->bodyText()) >= MailSetting::BodyLimit ||
          std::strlen(setting->toText()) >= MailSetting::AddressLimit ||
          (setting->flags & MailSetting::OwnershipBits) != 0) {
        std::abort();
      }
    }
  }

  // The same bytes behind a valid header, as a save file.
  Profile profile;
  profile.applyDefaults();
  // The setting count comes from the first input byte and runs from 0 to 23. Empty input gives 0.
  profile.settingCount = size > 0 ? data[0] % 24 : 0;
  uint8_t header[Profile::RecordSize];
  // The header is scrambled the same way a saved profile is, so loading gets past the header and
  // the fuzzed bytes are read as the records.
  profile.scramble(header);
  std::vector<uint8_t>& saveFile = files.files["zendrik.dat"];
  saveFile.assign(header, header + sizeof header);
  saveFile.insert(saveFile.end(), data, data + size);
  {
    ScriptedMessageBoxes boxes;
    SystemClock logClock;
    ActivityLog log(logClock);
    SettingsStore store(files, boxes, log);
    store.setSaveFilePath("zendrik.dat");
    auto in = store.openSaveFileForRead();
    const int result = store.loadSaveFile(*in);
    if (result != 0 && result != -1) std::abort();
    for (int i = 0; i < SettingsStore::SlotCount; ++i) {
      // After a successful load every slot must hold a setting, and after a failed one no slot
      // may.
      if ((result == 0) != (store.slot(i) != nullptr)) std::abort();
    }
  }
  if (MailSetting::liveSettingCount() != live) std::abort();
  return 0;
}
