#include "settings/SettingsStore.h"

#include "platform/ActivityLog.h"
#include "platform/MessageBoxes.h"
#include "platform/OpenedFile.h"
#include "platform/RealFileSystem.h"
#include "settings/SaveFileExtension.h"
#include "testing/ManualClock.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const SavePath = "dir\\zendrik.dat";

std::vector<uint8_t> scrambled(const Profile& profile) {
  std::vector<uint8_t> bytes(Profile::RecordSize);
  profile.scramble(bytes.data());
  return bytes;
}

std::vector<uint8_t> recordBytes(const MailSetting& setting) {
  MemoryFileSystem files;
  auto out = files.openForWrite("r");
  EXPECT_EQ(setting.write(*out), 0);
  return files.files["r"];
}

MailSetting named(const char* name) {
  MailSetting s;
  std::strncpy(s.name, name, sizeof s.name - 1);
  s.flags = MailSetting::Enabled;
  s.to = std::string(name) + "@example.com";
  return s;
}

// A save file with the given header and one record per name.
std::vector<uint8_t> saveFile(int32_t settingCount, int records, int32_t logLevel = 0) {
  Profile profile;
  profile.applyDefaults();
  profile.settingCount = settingCount;
  profile.checkInterval = 120;
  profile.logLevel = logLevel;
  std::vector<uint8_t> bytes = scrambled(profile);
  for (int i = 0; i < records; ++i) {
    const std::vector<uint8_t> r = recordBytes(named(("s" + std::to_string(i)).c_str()));
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  return bytes;
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  SettingsStoreTest() : log(clock), store(files, boxes, log) {
    store.setSaveFilePath(SavePath);
    store.setOwner(reinterpret_cast<void*>(0x1234));
  }

  int load(const std::vector<uint8_t>& bytes) {
    files.files[SavePath] = bytes;
    auto in = store.openSaveFileForRead();
    return store.loadSaveFile(*in);
  }

  // Twenty named slots, saved once.
  void saveNamedSlots() {
    for (int i = 0; i < SettingsStore::SlotCount; ++i) {
      store.setSlot(i, named(("slot" + std::to_string(i)).c_str()).clone());
    }
    store.profile().settingCount = 20;
    ASSERT_EQ(store.saveAll(), 0);
    files.writeCount = 0;
  }

  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  ManualClock clock;
  ActivityLog log;
  SettingsStore store;
};

}  // namespace

TEST_F(SettingsStoreTest, LoadsThreeRecordsAndFillsTheRestWithDefaults) {
  ASSERT_TRUE(store.commitSlot(0, named("edited").clone()));
  ASSERT_EQ(load(saveFile(3, 3)), 0);
  EXPECT_EQ(store.profile().checkInterval, 120);
  EXPECT_FALSE(store.modified());
  for (int i = 0; i < SettingsStore::SlotCount; ++i) {
    ASSERT_TRUE(store.slot(i) && store.snapshotSlot(i)) << i;
    EXPECT_NE(store.slot(i), store.snapshotSlot(i));
    EXPECT_TRUE(store.slot(i)->equals(store.snapshotSlot(i)));
    if (i < 3) {
      EXPECT_EQ(std::string(store.slot(i)->name), "s" + std::to_string(i));
    } else {
      EXPECT_TRUE(store.slot(i)->equals()) << i;
    }
  }
}

TEST_F(SettingsStoreTest, LoadKeepsTwentyRecordsAndIgnoresTheRest) {
  std::vector<uint8_t> bytes = saveFile(25, 25);
  bytes.insert(bytes.end(), 100, 0x77);  // trailing bytes
  ASSERT_EQ(load(bytes), 0);
  EXPECT_STREQ(store.slot(19)->name, "s19");
  // The surplus records need not even be there.
  ASSERT_EQ(load(saveFile(25, 20)), 0);
  // Behind other than twenty records no extension is looked for.
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SettingsStoreTest, LoadFailures) {
  std::vector<uint8_t> wrongMagic = saveFile(3, 3);
  wrongMagic[11] ^= 0x01;
  std::vector<uint8_t> longTo = saveFile(1, 0);
  {
    std::vector<uint8_t> r = recordBytes(MailSetting());
    // `to` length word (after body at 290..294) says 257.
    const uint32_t length = 257;
    for (int k = 0; k < 4; ++k) r[295 + k] = static_cast<uint8_t>(~(length >> (8 * k)));
    r.insert(r.begin() + 299, 256, 0xFF);
    longTo.insert(longTo.end(), r.begin(), r.end());
  }
  std::vector<uint8_t> shortHeader = saveFile(0, 0);
  shortHeader.pop_back();
  std::vector<uint8_t> cutOff = saveFile(3, 3);
  cutOff.resize(cutOff.size() - 1);

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int result;
  } cases[] = {
      {"empty file", {}, -1},          {"short header", shortHeader, -1},
      {"wrong magic", wrongMagic, -2}, {"to length 257", longTo, -1},
      {"cut-off record", cutOff, -1},  {"fewer records than settingCount", saveFile(3, 2), -1},
  };
  for (const auto& c : cases) {
    const int live = MailSetting::liveSettingCount();
    EXPECT_EQ(load(c.bytes), c.result) << c.what;
    EXPECT_EQ(MailSetting::liveSettingCount(), live) << c.what;
    EXPECT_FALSE(store.slot(0)) << c.what;
  }
}

TEST_F(SettingsStoreTest, LoadTerminatesHeaderTexts) {
  Profile profile;
  profile.applyDefaults();
  std::memset(profile.smtpServer, 'h', sizeof profile.smtpServer);
  std::memset(profile.popPassword, 'p', sizeof profile.popPassword);
  ASSERT_EQ(load(scrambled(profile)), 0);
  EXPECT_EQ(std::strlen(store.profile().smtpServer), 127u);
  EXPECT_EQ(std::strlen(store.profile().popPassword), 19u);
}

// Files of earlier versions hold zeros where the connection's protection and
// login now live: they load as plain SMTP without authentication, and the
// header goes back out byte for byte.
TEST_F(SettingsStoreTest, OldHeaderWithZeroReservedBytesLoadsAsBeforeAndSavesTheSame) {
  const std::vector<uint8_t> old = saveFile(20, 20);
  ASSERT_EQ(load(old), 0);
  EXPECT_EQ(store.profile().smtpSecurity, Profile::SecurityNone);
  EXPECT_EQ(store.profile().smtpAuth, 0);
  EXPECT_STREQ(store.profile().smtpUser, "");
  ASSERT_EQ(store.saveProfile(), 0);
  EXPECT_EQ(files.files[SavePath], old);
}

TEST_F(SettingsStoreTest, SecurityAuthAndUserRoundTripAndUnknownValuesReadAsNone) {
  struct Case {
    int32_t security, auth;
    const char* user;
    int32_t expectSecurity, expectAuth;
  };
  const Case cases[] = {
      {Profile::SecurityStartTls, 1, "taro@example.jp", Profile::SecurityStartTls, 1},
      {Profile::SecurityTls, 1, "山田", Profile::SecurityTls, 1},
      {Profile::SecurityTls, 0, "", Profile::SecurityTls, 0},
      {3, 2, "u", Profile::SecurityNone, 2},
      {-1, -1, "u", Profile::SecurityNone, 0},
      {Profile::SecurityStartTls, 3, "u", Profile::SecurityStartTls, 0},
  };
  for (const Case& c : cases) {
    Profile written;
    written.applyDefaults();
    written.smtpSecurity = c.security;
    written.smtpAuth = c.auth;
    std::strcpy(written.smtpUser, c.user);
    ASSERT_EQ(load(scrambled(written)), 0) << c.user;
    EXPECT_EQ(store.profile().smtpSecurity, c.expectSecurity) << c.security;
    EXPECT_EQ(store.profile().smtpAuth, c.expectAuth) << c.auth;
    EXPECT_STREQ(store.profile().smtpUser, c.user);

    // What was loaded is what the next save writes.
    ASSERT_EQ(store.saveProfile(), 0);
    Profile stored;
    std::memcpy(&stored, files.files[SavePath].data(), sizeof stored);
    stored.unscrambleInPlace();
    EXPECT_EQ(stored.smtpSecurity, c.expectSecurity);
    EXPECT_EQ(stored.smtpAuth, c.expectAuth);
    EXPECT_STREQ(stored.smtpUser, c.user);
    for (uint8_t b : stored.reserved) ASSERT_EQ(b, 0);
  }

  // A user name filling its field is cut to 127 bytes.
  Profile full;
  full.applyDefaults();
  std::memset(full.smtpUser, 'u', sizeof full.smtpUser);
  ASSERT_EQ(load(scrambled(full)), 0);
  EXPECT_EQ(std::strlen(store.profile().smtpUser), 127u);
}

TEST_F(SettingsStoreTest, SignInSettingsRoundTrip) {
  Profile written;
  written.applyDefaults();
  written.smtpAuth = Profile::AuthOAuth;
  written.oauthProvider = Profile::OAuthGoogle;
  std::memset(written.oauthClientId, 'c', sizeof written.oauthClientId);
  std::strcpy(written.oauthTenant, "consumers");
  ASSERT_EQ(load(scrambled(written)), 0);
  EXPECT_EQ(store.profile().smtpAuth, Profile::AuthOAuth);
  EXPECT_EQ(store.profile().oauthProvider, Profile::OAuthGoogle);
  EXPECT_EQ(std::strlen(store.profile().oauthClientId), 127u);
  EXPECT_STREQ(store.profile().oauthTenant, "consumers");
  ASSERT_EQ(store.saveProfile(), 0);
  Profile stored;
  std::memcpy(&stored, files.files[SavePath].data(), sizeof stored);
  stored.unscrambleInPlace();
  EXPECT_EQ(stored.oauthProvider, Profile::OAuthGoogle);
  EXPECT_EQ(std::string(stored.oauthClientId), std::string(127, 'c'));
  EXPECT_STREQ(stored.oauthTenant, "consumers");

  written.oauthProvider = 9;
  ASSERT_EQ(load(scrambled(written)), 0);
  EXPECT_EQ(store.profile().oauthProvider, Profile::OAuthNone);
}

TEST_F(SettingsStoreTest, SaveAllWritesHeaderAndTwentyRecordsAndRefreshesSnapshot) {
  store.fillDefaultSlots();
  std::unique_ptr<MailSetting> seven = store.slot(7)->clone();
  std::strcpy(seven->name, "seven");
  ASSERT_TRUE(store.commitSlot(7, std::move(seven)));
  store.profile().settingCount = 20;
  store.profile().lastCheck = LocalTime{2005, 6, 3, 1, 9, 30, 0, 0};
  ASSERT_EQ(store.saveAll(), 0);
  EXPECT_FALSE(store.modified());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(files.exists(std::string(SavePath) + ".new"));
  EXPECT_EQ(files.files[SavePath].size(), Profile::RecordSize + 20 * (290 + 4 * 5));
  ASSERT_TRUE(store.snapshotSlot(7));
  EXPECT_STREQ(store.snapshotSlot(7)->name, "seven");
  EXPECT_NE(store.snapshotSlot(7), store.slot(7));

  SettingsStore other(files, boxes, log);
  other.setSaveFilePath(SavePath);
  auto in = other.openSaveFileForRead();
  ASSERT_EQ(other.loadSaveFile(*in), 0);
  EXPECT_STREQ(other.slot(7)->name, "seven");
  EXPECT_EQ(other.profile().lastCheck.minute, 30);
  EXPECT_EQ(std::memcmp(&other.profile(), &store.profile(), sizeof(Profile)), 0);
}

// Writes of saveAll: the header, then six pieces for each of the twenty records.
TEST_F(SettingsStoreTest, SaveAllAfterLoadingAShortListKeepsEveryEditedSlot) {
  ASSERT_EQ(load(saveFile(3, 3)), 0);
  store.setSlot(10, named("late").clone());
  ASSERT_EQ(store.saveAll(), 0);

  ScriptedMessageBoxes otherBoxes;
  SettingsStore reloaded(files, otherBoxes, log);
  reloaded.setSaveFilePath(SavePath);
  auto in = reloaded.openSaveFileForRead();
  ASSERT_EQ(reloaded.loadSaveFile(*in), 0);
  EXPECT_EQ(reloaded.profile().settingCount, 20);
  EXPECT_STREQ(reloaded.slot(10)->name, "late");
  EXPECT_STREQ(reloaded.slot(2)->name, "s2");
}

TEST_F(SettingsStoreTest, FailedSaveAllLeavesThePreviousFileAsItWas) {
  saveNamedSlots();
  const std::vector<uint8_t> before = files.files[SavePath];
  const struct {
    int failingWrite;
    bool message;
  } cases[] = {{1, true}, {2, false}, {61, false}, {121, false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(store.commitSlot(0, named("changed").clone()));
    boxes.shown.clear();
    files.writeCount = 0;
    files.failWriteAt = c.failingWrite;
    EXPECT_EQ(store.saveAll(), -1) << c.failingWrite;
    EXPECT_EQ(files.files[SavePath], before) << c.failingWrite;
    EXPECT_FALSE(files.exists(std::string(SavePath) + ".new"));
    EXPECT_STREQ(store.snapshotSlot(0)->name, "slot0");
    EXPECT_TRUE(store.modified());
    ASSERT_EQ(boxes.shown.size(), c.message ? 1u : 0u) << c.failingWrite;
    if (c.message) {
      EXPECT_EQ(boxes.shown[0].text, "ファイル書き込み中にエラーが発生しました");
    }
  }
  files.failWriteAt = 0;
  files.writeCount = 0;
  ASSERT_EQ(store.saveAll(), 0);
  EXPECT_EQ(files.writeCount, 121);  // the table above covers the last write
}

TEST_F(SettingsStoreTest, SaveOpenAndReplaceFailuresShowTheOpenMessage) {
  saveNamedSlots();
  const std::vector<uint8_t> before = files.files[SavePath];
  for (bool openFails : {true, false}) {
    files.failOpenForWrite = openFails;
    files.failReplace = !openFails;
    for (int (SettingsStore::*save)() : {&SettingsStore::saveAll, &SettingsStore::saveProfile}) {
      boxes.shown.clear();
      store.profile().checkInterval = 999;
      EXPECT_EQ((store.*save)(), -1);
      EXPECT_EQ(files.files[SavePath], before);
      EXPECT_FALSE(files.exists(std::string(SavePath) + ".new"));
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_EQ(boxes.shown[0].text, "ファイルオープン中にエラーが発生しました");
      EXPECT_EQ(boxes.shown[0].caption, "Zendrik");
      EXPECT_EQ(boxes.shown[0].type, MessageBoxes::Ok | MessageBoxes::IconHand);
      EXPECT_EQ(boxes.shown[0].owner, reinterpret_cast<void*>(0x1234));
    }
  }
}

TEST_F(SettingsStoreTest, SaveProfileRewritesTheHeaderBeforeTheSavedRecords) {
  saveNamedSlots();
  const std::vector<uint8_t> saved = files.files[SavePath];
  files.files[SavePath].insert(files.files[SavePath].end(), 33, 0x42);  // a tail behind the records
  std::strcpy(store.slot(0)->name, "unsaved edit");
  store.profile().lastCheck = LocalTime{2026, 12, 6, 12, 14, 5, 0, 0};
  ASSERT_EQ(store.saveProfile(), 0);
  const std::vector<uint8_t>& after = files.files[SavePath];
  ASSERT_EQ(after.size(), saved.size());
  EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + Profile::RecordSize),
            scrambled(store.profile()));
  EXPECT_TRUE(std::equal(after.begin() + Profile::RecordSize, after.end(),
                         saved.begin() + Profile::RecordSize));
  EXPECT_FALSE(files.exists(std::string(SavePath) + ".new"));
}

TEST_F(SettingsStoreTest, SaveProfileWithoutAFileWritesALoadableFile) {
  store.profile().checkInterval = 321;
  ASSERT_EQ(store.saveProfile(), 0);
  SettingsStore reloaded(files, boxes, log);
  reloaded.setSaveFilePath(SavePath);
  auto in = reloaded.openSaveFileForRead();
  ASSERT_TRUE(in);
  ASSERT_EQ(reloaded.loadSaveFile(*in), 0);
  EXPECT_EQ(reloaded.profile().checkInterval, 321);
  for (int i = 0; i < SettingsStore::SlotCount; ++i) EXPECT_TRUE(reloaded.slot(i)->equals()) << i;
  EXPECT_TRUE(boxes.shown.empty());
}

// The settings dialog stores settingCount 20 over a file of three records;
// the header it saves must not announce records that are not there.
TEST_F(SettingsStoreTest, SaveProfileAfterTheDialogOverAShortFileKeepsItLoadable) {
  ASSERT_EQ(load(saveFile(3, 3)), 0);
  store.profile().settingCount = 20;
  std::strcpy(store.slot(1)->name, "unsaved edit");
  ASSERT_EQ(store.saveProfile(), 0);
  store.profile().lastCheck = LocalTime{2026, 12, 6, 12, 14, 5, 0, 0};  // the scheduler's save
  ASSERT_EQ(store.saveProfile(), 0);

  SettingsStore reloaded(files, boxes, log);
  reloaded.setSaveFilePath(SavePath);
  auto in = reloaded.openSaveFileForRead();
  ASSERT_EQ(reloaded.loadSaveFile(*in), 0);
  EXPECT_EQ(reloaded.profile().settingCount, 20);
  EXPECT_EQ(reloaded.profile().checkInterval, 120);
  EXPECT_EQ(reloaded.profile().lastCheck.hour, 14);
  for (int i = 0; i < SettingsStore::SlotCount; ++i) {
    if (i < 3) {
      EXPECT_EQ(std::string(reloaded.slot(i)->name), "s" + std::to_string(i));
      EXPECT_EQ(std::string(reloaded.slot(i)->toText()), "s" + std::to_string(i) + "@example.com");
    } else {
      EXPECT_TRUE(reloaded.slot(i)->equals()) << i;
    }
  }
  EXPECT_TRUE(boxes.shown.empty());
}

// A save file that is there but cannot be read is not replaced by a file
// without its records.
TEST_F(SettingsStoreTest, SaveProfileOverAnUnreadableFileFailsAndKeepsIt) {
  std::vector<uint8_t> shortFile = saveFile(20, 0);
  shortFile.resize(Profile::RecordSize - 1);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool openFails;
  } cases[] = {
      {"held by another program", saveFile(3, 3), true},
      {"shorter than a header", shortFile, false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) {
    files.files.clear();
    files.files[SavePath] = c.bytes;
    files.failOpenForRead = c.openFails;
    files.writeCount = 0;
    boxes.shown.clear();
    store.profile().settingCount = 20;
    store.profile().checkInterval = 999;
    EXPECT_EQ(store.saveProfile(), -1) << c.what;
    EXPECT_EQ(files.files[SavePath], c.bytes) << c.what;
    EXPECT_EQ(files.files.size(), 1u) << c.what;
    EXPECT_EQ(files.writeCount, 0) << c.what;
    ASSERT_EQ(boxes.shown.size(), 1u) << c.what;
    EXPECT_EQ(boxes.shown[0].text, "ファイルオープン中にエラーが発生しました");
    EXPECT_EQ(boxes.shown[0].type, MessageBoxes::Ok | MessageBoxes::IconHand);
  }
}

// saveAll has already raised settingCount to twenty when a record write
// fails; the file left by the next saveProfile must still load, with the
// settings last saved and not the unsaved edit.
TEST_F(SettingsStoreTest, FailedSaveAllThenSaveProfileLeavesTheLastSavedSettings) {
  ASSERT_EQ(load(saveFile(3, 3)), 0);
  ASSERT_TRUE(store.commitSlot(5, named("unsaved").clone()));
  files.writeCount = 0;
  files.failWriteAt = 2;  // the first record
  ASSERT_EQ(store.saveAll(), -1);
  EXPECT_TRUE(store.snapshotSlot(5)->equals());
  EXPECT_TRUE(store.modified());
  files.failWriteAt = 0;
  ASSERT_EQ(store.saveProfile(), 0);

  SettingsStore reloaded(files, boxes, log);
  reloaded.setSaveFilePath(SavePath);
  auto in = reloaded.openSaveFileForRead();
  ASSERT_EQ(reloaded.loadSaveFile(*in), 0);
  EXPECT_STREQ(reloaded.slot(2)->name, "s2");
  EXPECT_TRUE(reloaded.slot(5)->equals());
  for (int i = 0; i < SettingsStore::SlotCount; ++i) {
    EXPECT_TRUE(reloaded.slot(i)->equals(store.snapshotSlot(i))) << i;
  }
}

// Writes of saveProfile: the header, then six pieces for each of the twenty
// records.
TEST_F(SettingsStoreTest, FailedSaveProfileLeavesThePreviousFileAsItWas) {
  saveNamedSlots();
  const std::vector<uint8_t> before = files.files[SavePath];
  for (int failing : {1, 2, 61, 121}) {
    boxes.shown.clear();
    files.writeCount = 0;
    files.failWriteAt = failing;
    store.profile().checkInterval = 500 + failing;
    EXPECT_EQ(store.saveProfile(), -1) << failing;
    EXPECT_EQ(files.files[SavePath], before) << failing;
    EXPECT_FALSE(files.exists(std::string(SavePath) + ".new"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "ファイル書き込み中にエラーが発生しました");
  }
  files.failWriteAt = 0;
  files.writeCount = 0;
  ASSERT_EQ(store.saveProfile(), 0);
  EXPECT_EQ(files.writeCount, 121);
}

// The program's messages are Shift_JIS bytes, whatever the source encoding.
TEST_F(SettingsStoreTest, MessagesAreShiftJisBytes) {
  files.failOpenForWrite = true;
  store.saveProfile();
  ASSERT_EQ(boxes.shown.size(), 1u);
  const uint8_t expected[] = {0x83, 0x74, 0x83, 0x40, 0x83, 0x43, 0x83, 0x8B, 0x83, 0x49,
                              0x81, 0x5B, 0x83, 0x76, 0x83, 0x93, 0x92, 0x86, 0x82, 0xC9,
                              0x83, 0x47, 0x83, 0x89, 0x81, 0x5B, 0x82, 0xAA, 0x94, 0xAD,
                              0x90, 0xB6, 0x82, 0xB5, 0x82, 0xDC, 0x82, 0xB5, 0x82, 0xBD};
  EXPECT_EQ(boxes.shown[0].text,
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

// A store over a real file in the test's folder, removed before and after.
struct OnDisk {
  explicit OnDisk(const char* name)
#ifdef _WIN32
      : path(name),
#else
      : path(std::string("./") + name),
#endif
        log(clock),
        store(files, boxes, log) {
    std::remove(path.c_str());
    store.setSaveFilePath(path);
  }
  ~OnDisk() { std::remove(path.c_str()); }

  const std::string path;
  RealFileSystem files;
  ScriptedMessageBoxes boxes;
  ManualClock clock;
  ActivityLog log;
  SettingsStore store;
};

TEST(SettingsStoreOnDisk, SaveLoadAndReplaceARealFile) {
  OnDisk disk("settingsstore_test.dat");
  SettingsStore& store = disk.store;
  store.expectNewFile();
  ASSERT_EQ(store.saveProfile(), 0);  // no file yet: created, ours from now on
  store.profile().settingCount = 20;
  store.fillDefaultSlots();
  store.slot(19)->body = "本文\r\n";
  ASSERT_EQ(store.saveAll(), 0);
  store.profile().checkInterval = 77;
  ASSERT_EQ(store.saveProfile(), 0);  // replaces an existing file
  EXPECT_FALSE(disk.files.openForRead(disk.path + ".new"));

  SettingsStore loaded(disk.files, disk.boxes, disk.log);
  loaded.setSaveFilePath(disk.path);
  auto in = loaded.openSaveFileForRead();
  ASSERT_TRUE(in);
  ASSERT_EQ(loaded.loadSaveFile(*in), 0);
  EXPECT_EQ(loaded.profile().checkInterval, 77);
  EXPECT_STREQ(loaded.slot(19)->bodyText(), "本文\r\n");
  in.reset();
  EXPECT_TRUE(disk.boxes.shown.empty());
}

// A start found no save file; one that appears before the first save (a
// sync tool brought it) is not replaced, and no stray file stays beside it.
TEST(SettingsStoreOnDisk, FirstSaveNeverReplacesAFileThatAppeared) {
  OnDisk disk("settingsstore_appeared.dat");
  SettingsStore& store = disk.store;
  const std::string& path = disk.path;
  store.expectNewFile();
  const std::string theirs(2000, '\x11');
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(theirs.data(), 1, theirs.size(), f);
    std::fclose(f);
  }
  store.fillDefaultSlots();
  for (int (SettingsStore::*save)() : {&SettingsStore::saveProfile, &SettingsStore::saveAll})
    EXPECT_EQ((store.*save)(), -1);
  EXPECT_EQ(disk.boxes.shown.size(), 2u);
  std::string kept(4000, '\0');
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  kept.resize(std::fread(&kept[0], 1, kept.size(), f));
  std::fclose(f);
  EXPECT_EQ(kept, theirs);
  EXPECT_FALSE(disk.files.exists(path + ".new"));
}

#ifdef _WIN32
// Another program holds the save file without sharing it: the header save
// fails and the file stays as it was.
TEST(SettingsStoreOnDisk, SaveProfileLeavesAFileHeldByAnotherProgram) {
  OnDisk disk("settingsstore_held.dat");
  SettingsStore& store = disk.store;
  const std::string& path = disk.path;
  store.fillDefaultSlots();
  ASSERT_EQ(store.saveAll(), 0);
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(disk.files.exists(path));
  store.profile().checkInterval = 77;
  EXPECT_EQ(store.saveProfile(), -1);
  ASSERT_EQ(disk.boxes.shown.size(), 1u);
  EXPECT_EQ(disk.boxes.shown[0].text, "ファイルオープン中にエラーが発生しました");
  CloseHandle(held);

  SettingsStore loaded(disk.files, disk.boxes, disk.log);
  loaded.setSaveFilePath(path);
  auto in = loaded.openSaveFileForRead();
  ASSERT_TRUE(in);
  ASSERT_EQ(loaded.loadSaveFile(*in), 0);
  EXPECT_EQ(loaded.profile().checkInterval, 50);
  in.reset();
}
#endif

// The store alone decides `modified`: an equal record leaves it clear, a
// different one sets it, a revert or a new list clears it again.
TEST_F(SettingsStoreTest, CommitMarksModifiedOnlyForADifferentRecord) {
  saveNamedSlots();
  ASSERT_FALSE(store.modified());
  EXPECT_FALSE(store.commitSlot(3, store.snapshotSlot(3)->clone()));
  EXPECT_TRUE(store.commitSlot(3, named("other").clone()));
  EXPECT_TRUE(store.commitSlot(3, store.snapshotSlot(3)->clone()));  // stays until saved
  store.revertToSnapshot();
  EXPECT_FALSE(store.modified());
  EXPECT_TRUE(store.slot(3)->equals(store.snapshotSlot(3)));
  EXPECT_NE(store.slot(3), store.snapshotSlot(3));
  store.setSlot(4, named("quiet").clone());
  EXPECT_FALSE(store.modified());
  EXPECT_TRUE(store.commitSlot(5, named("x").clone()));
  store.fillDefaultSlots();
  EXPECT_FALSE(store.modified());
}

namespace {

BusinessDays someCalendar() {
  BusinessDays days;
  days.saturday = false;
  days.yearEnd = true;
  days.extraHolidays = {20270503};
  days.notHolidays = {20300101, 20300102};
  days.companyHolidays = {{20270810, 20270816}, {20271120, 20271120}};
  return days;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The section of the file behind its twenty records, read back.
SaveFileExtension extensionOf(const std::vector<uint8_t>& file, size_t recordsEnd) {
  SaveFileExtension read;
  const char* failure =
      SaveFileExtension::decode(file.data() + recordsEnd, file.size() - recordsEnd, read);
  EXPECT_EQ(failure, nullptr) << failure;
  return read;
}

using Save = int (SettingsStore::*)();
const struct {
  const char* name;
  Save save;
} Saves[] = {{"saveAll", &SettingsStore::saveAll}, {"saveProfile", &SettingsStore::saveProfile}};

}  // namespace

// A user who never touches the calendar keeps a file an older version reads
// byte for byte the same, whichever save wrote it.
TEST_F(SettingsStoreTest, FileWithoutExtensionLoadsTheDefaultsAndSavesTheSame) {
  const std::vector<uint8_t> old = saveFile(20, 20);
  for (const auto& s : Saves) {
    store.setBusinessDays(someCalendar());
    ASSERT_EQ(load(old), 0) << s.name;
    EXPECT_TRUE(store.businessDays().isDefault()) << s.name;
    ASSERT_EQ((store.*s.save)(), 0) << s.name;
    EXPECT_EQ(files.files[SavePath], old) << s.name;

    // A calendar changed and then put back stores nothing either.
    store.setBusinessDays(someCalendar());
    store.setBusinessDays(BusinessDays());
    ASSERT_EQ((store.*s.save)(), 0) << s.name;
    EXPECT_EQ(files.files[SavePath], old) << s.name;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

// The calendar goes behind the records, which stay as an older version
// reads them, and comes back with the next load.
TEST_F(SettingsStoreTest, CalendarRoundTripsThroughBothSaves) {
  const std::vector<uint8_t> old = saveFile(20, 20);
  for (const auto& s : Saves) {
    ASSERT_EQ(load(old), 0);
    store.setBusinessDays(someCalendar());
    EXPECT_FALSE(store.modified());
    ASSERT_EQ((store.*s.save)(), 0) << s.name;
    const std::vector<uint8_t>& saved = files.files[SavePath];
    ASSERT_GT(saved.size(), old.size()) << s.name;
    EXPECT_TRUE(std::equal(old.begin(), old.end(), saved.begin())) << s.name;
    EXPECT_TRUE(extensionOf(saved, old.size()).businessDays == someCalendar()) << s.name;

    SettingsStore reloaded(files, boxes, log);
    reloaded.setSaveFilePath(SavePath);
    auto in = reloaded.openSaveFileForRead();
    ASSERT_EQ(reloaded.loadSaveFile(*in), 0) << s.name;
    EXPECT_TRUE(reloaded.businessDays() == someCalendar()) << s.name;
    EXPECT_STREQ(reloaded.slot(19)->name, "s19");
    EXPECT_EQ(reloaded.profile().checkInterval, 120);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

// Whatever is wrong with the section, the header and the twenty records
// load, the user is told once, the log says why, and the next save writes
// the file as if there had been no section.
TEST_F(SettingsStoreTest, DamagedExtensionKeepsHeaderAndRecordsAndIsToldOnce) {
  const char* const logPath = "settingsstore_extension.log";
  std::remove(logPath);
  ASSERT_TRUE(log.open(logPath));
  const std::vector<uint8_t> old = saveFile(20, 20, 1);
  SaveFileExtension written;
  written.businessDays = someCalendar();
  const std::vector<uint8_t> good = written.encode();
  std::vector<uint8_t> flipped = good;
  flipped[12] ^= 0x04;
  std::vector<uint8_t> newer = good;
  newer[4] = 2;

  const struct {
    const char* what;
    std::vector<uint8_t> tail;
    const char* reason;
  } cases[] = {
      {"bytes of no section", std::vector<uint8_t>(33, 0x42), "bad magic"},
      {"a changed byte", flipped, "bad checksum"},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 5), "bad length"},
      {"a later version", newer, "other version"},
      {"longer than any section",
       std::vector<uint8_t>{'Z', 'E', 'X', 'T'} +
           std::vector<uint8_t>(SaveFileExtension::MaxSize, 0),
       "bad length"},
  };
  for (const auto& c : cases) {
    for (const auto& s : Saves) {
      boxes.shown.clear();
      store.setBusinessDays(someCalendar());
      ASSERT_EQ(load(old + c.tail), 0) << c.what;
      EXPECT_EQ(store.profile().checkInterval, 120) << c.what;
      for (int i = 0; i < SettingsStore::SlotCount; ++i) {
        EXPECT_EQ(std::string(store.slot(i)->name), "s" + std::to_string(i)) << c.what;
      }
      EXPECT_TRUE(store.businessDays().isDefault()) << c.what;
      EXPECT_FALSE(store.modified());
      ASSERT_EQ(boxes.shown.size(), 1u) << c.what;
      EXPECT_EQ(boxes.shown[0].text,
                "保存ファイルの営業日などの設定を読み込めませんでした。\n"
                "既定の設定で続けます。次に保存するとき、読めなかった設定は書き込まれません。");
      EXPECT_EQ(boxes.shown[0].type, MessageBoxes::Ok | MessageBoxes::IconExclamation);
      EXPECT_EQ(boxes.shown[0].owner, reinterpret_cast<void*>(0x1234));

      ASSERT_EQ((store.*s.save)(), 0) << c.what << " " << s.name;
      EXPECT_EQ(files.files[SavePath], old) << c.what << " " << s.name;
      EXPECT_EQ(boxes.shown.size(), 1u) << c.what;
    }
  }
  log.close();
  std::ifstream in(logPath, std::ios::binary);
  const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& c : cases) {
    const std::string line = std::string(" read extension failed [") + c.reason + "]\r\n";
    EXPECT_NE(lines.find(line), std::string::npos) << c.what;
  }
  in.close();
  std::remove(logPath);
}

// Entries of a later program, the program's or a setting's, go back out as
// they came, also when this program changed the calendar beside them.
TEST_F(SettingsStoreTest, UnknownEntriesSurviveBothSaves) {
  const std::vector<uint8_t> old = saveFile(20, 20);
  SaveFileExtension later;
  later.businessDays.extraHolidays = {20270503};
  later.otherEntries = {9,  0, 4,    0,    3, 0, 0, 0, 'a', 'b', 'c',  // tag 9, setting 4
                        10, 0, 0xFF, 0xFF, 0, 0, 0, 0};                // tag 10, program-wide
  const std::vector<uint8_t> file = old + later.encode();
  for (const auto& s : Saves) {
    ASSERT_EQ(load(file), 0);
    EXPECT_EQ(store.businessDays().extraHolidays, std::vector<int32_t>{20270503});
    ASSERT_EQ((store.*s.save)(), 0) << s.name;
    EXPECT_EQ(files.files[SavePath], file) << s.name;

    store.setBusinessDays(BusinessDays());
    ASSERT_EQ((store.*s.save)(), 0) << s.name;
    const SaveFileExtension saved = extensionOf(files.files[SavePath], old.size());
    EXPECT_EQ(saved.otherEntries, later.otherEntries) << s.name;
    EXPECT_TRUE(saved.businessDays.isDefault()) << s.name;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

// A setting's files go behind the records under its index and come back
// with it; the header's save writes the files last saved, never an edit
// still in the form, and a setting without files leaves no entry.
TEST_F(SettingsStoreTest, AttachmentsGoWithTheirSettingThroughBothSaves) {
  const std::vector<uint8_t> old = saveFile(20, 20);
  ASSERT_EQ(load(old), 0);
  auto edited = store.slot(7)->clone();
  edited->attachments = {"C:\\\xE5\xA0\xB1\xE5\x91\x8A.xlsx", "C:\\b.pdf"};
  EXPECT_TRUE(store.commitSlot(7, std::move(edited)));
  ASSERT_EQ(store.saveAll(), 0);
  SaveFileExtension saved = extensionOf(files.files[SavePath], old.size());
  EXPECT_EQ(saved.attachments[7], store.slot(7)->attachments);

  auto unsaved = store.slot(7)->clone();
  unsaved->attachments = {"C:\\other.txt"};
  store.setSlot(7, std::move(unsaved));
  ASSERT_EQ(store.saveProfile(), 0);
  saved = extensionOf(files.files[SavePath], old.size());
  EXPECT_EQ(saved.attachments[7], store.snapshotSlot(7)->attachments);

  SettingsStore reloaded(files, boxes, log);
  reloaded.setSaveFilePath(SavePath);
  auto in = reloaded.openSaveFileForRead();
  ASSERT_EQ(reloaded.loadSaveFile(*in), 0);
  EXPECT_EQ(reloaded.slot(7)->attachments, store.snapshotSlot(7)->attachments);
  EXPECT_TRUE(reloaded.slot(7)->equals(reloaded.snapshotSlot(7)));
  EXPECT_TRUE(reloaded.slot(6)->attachments.empty());

  auto cleared = reloaded.slot(7)->clone();
  cleared->attachments.clear();
  EXPECT_TRUE(reloaded.commitSlot(7, std::move(cleared)));
  ASSERT_EQ(reloaded.saveAll(), 0);
  EXPECT_EQ(files.files[SavePath], old);
  EXPECT_TRUE(boxes.shown.empty());
}

// Only a file of twenty records has a section: an older file's tail behind
// fewer records is nobody's concern, as before.
TEST_F(SettingsStoreTest, TailBehindAShortListIsNoExtension) {
  std::vector<uint8_t> bytes = saveFile(3, 3) + std::vector<uint8_t>(50, 0xAA);
  ASSERT_EQ(load(bytes), 0);
  EXPECT_STREQ(store.slot(2)->name, "s2");
  EXPECT_TRUE(boxes.shown.empty());
}

// Writes with a calendar: the header, six pieces for each of the twenty
// records, then the section in one.
TEST_F(SettingsStoreTest, FailedExtensionWriteLeavesThePreviousFileAsItWas) {
  saveNamedSlots();
  const std::vector<uint8_t> before = files.files[SavePath];
  store.setBusinessDays(someCalendar());
  for (const auto& s : Saves) {
    boxes.shown.clear();
    files.writeCount = 0;
    files.failWriteAt = 122;
    EXPECT_EQ((store.*s.save)(), -1) << s.name;
    EXPECT_EQ(files.files[SavePath], before) << s.name;
    EXPECT_FALSE(files.exists(std::string(SavePath) + ".new"));
    // Each save tells a failed write as it tells one of the records.
    EXPECT_EQ(boxes.shown.size(), s.save == &SettingsStore::saveProfile ? 1u : 0u) << s.name;
  }
  files.failWriteAt = 0;
  files.writeCount = 0;
  ASSERT_EQ(store.saveAll(), 0);
  EXPECT_EQ(files.writeCount, 122);
}

namespace {

OccurrenceMarks someMarks() {
  OccurrenceMarks marks;
  marks.set({0, 20270105, 930, OccurrenceMarks::Skipped});
  marks.set({7, 20270106, 1800, OccurrenceMarks::SentEarly});
  return marks;
}

}  // namespace

// The marks go behind the records like the calendar, change nothing the
// exit question asks about, and come back with the next load.
TEST_F(SettingsStoreTest, MarksRoundTripThroughBothSaves) {
  const std::vector<uint8_t> old = saveFile(20, 20);
  for (const auto& s : Saves) {
    ASSERT_EQ(load(old), 0);
    EXPECT_TRUE(store.marks().empty());
    store.setMarks(someMarks());
    EXPECT_FALSE(store.modified());
    ASSERT_EQ((store.*s.save)(), 0) << s.name;
    const std::vector<uint8_t>& saved = files.files[SavePath];
    EXPECT_TRUE(std::equal(old.begin(), old.end(), saved.begin())) << s.name;
    EXPECT_TRUE(extensionOf(saved, old.size()).marks == someMarks()) << s.name;

    SettingsStore reloaded(files, boxes, log);
    reloaded.setSaveFilePath(SavePath);
    auto in = reloaded.openSaveFileForRead();
    ASSERT_EQ(reloaded.loadSaveFile(*in), 0) << s.name;
    EXPECT_TRUE(reloaded.marks() == someMarks()) << s.name;

    // Taken away again: the file is the older version's once more.
    store.setMarks(OccurrenceMarks());
    ASSERT_EQ((store.*s.save)(), 0) << s.name;
    EXPECT_EQ(files.files[SavePath], old) << s.name;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

// A new list drops the marks when it is saved, not before: until then the
// scheduler sends the list last saved, whose marks the header's save keeps
// writing. A list put back keeps them.
TEST_F(SettingsStoreTest, ANewListDropsTheMarksWhenItIsSaved) {
  const std::vector<uint8_t> old = saveFile(20, 20);
  ASSERT_EQ(load(old), 0);
  store.setMarks(someMarks());
  store.fillDefaultSlots();
  ASSERT_EQ(store.saveProfile(), 0);
  EXPECT_TRUE(extensionOf(files.files[SavePath], old.size()).marks == someMarks());
  EXPECT_TRUE(store.marks() == someMarks());
  store.revertToSnapshot();
  ASSERT_EQ(store.saveAll(), 0);
  EXPECT_TRUE(extensionOf(files.files[SavePath], old.size()).marks == someMarks());

  // A save of the new list that fails keeps them for the list still saved.
  store.fillDefaultSlots();
  files.failOpenForWrite = true;
  EXPECT_EQ(store.saveAll(), -1);
  files.failOpenForWrite = false;
  EXPECT_TRUE(store.marks() == someMarks());
  boxes.shown.clear();

  ASSERT_EQ(store.saveAll(), 0);
  EXPECT_TRUE(store.marks().empty());
  ASSERT_EQ(store.saveProfile(), 0);
  SettingsStore reloaded(files, boxes, log);
  reloaded.setSaveFilePath(SavePath);
  auto in = reloaded.openSaveFileForRead();
  ASSERT_EQ(reloaded.loadSaveFile(*in), 0);
  EXPECT_TRUE(reloaded.marks().empty());
  EXPECT_TRUE(boxes.shown.empty());
}

// The plan window's size is the program's, not the list's: both saves write
// it, a saved new list keeps it, and it comes back with the next load.
TEST_F(SettingsStoreTest, PlanWindowSizeOutlivesANewList) {
  const std::vector<uint8_t> old = saveFile(20, 20);
  const SaveFileExtension::WindowSize size{900, 610};
  for (const auto& s : Saves) {
    ASSERT_EQ(load(old), 0);
    EXPECT_TRUE(store.planWindowSize() == SaveFileExtension::WindowSize());
    store.setPlanWindowSize(size);
    EXPECT_FALSE(store.modified());
    ASSERT_EQ((store.*s.save)(), 0) << s.name;
    const std::vector<uint8_t>& saved = files.files[SavePath];
    EXPECT_TRUE(std::equal(old.begin(), old.end(), saved.begin())) << s.name;
    EXPECT_TRUE(extensionOf(saved, old.size()).planWindow == size) << s.name;

    store.fillDefaultSlots();
    ASSERT_EQ(store.saveAll(), 0) << s.name;
    SettingsStore reloaded(files, boxes, log);
    reloaded.setSaveFilePath(SavePath);
    auto in = reloaded.openSaveFileForRead();
    ASSERT_EQ(reloaded.loadSaveFile(*in), 0) << s.name;
    EXPECT_TRUE(reloaded.planWindowSize() == size) << s.name;
  }
  EXPECT_TRUE(boxes.shown.empty());
}
