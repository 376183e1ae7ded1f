// Helper of savefile_layout.py: loads and saves "zendrik.dat" files with the
// program's own code, so an independent reader and writer can check them.
//   savefile_tool dump <file>            print what loading gives
//   savefile_tool resave <in> <out>      load <in>, saveAll into <out>
//   savefile_tool saveprofile <file> <n> load <file>, set checkInterval n, saveProfile
// After the twenty slots, dump prints the calendar: "calendar" and the
// days-off flags, then the dates after "extra", "not" and "company"; then
// "marks" and each mark as slot:date:time:kind; then "planwindow", width
// and height.
#include "platform/ActivityLog.h"
#include "platform/RealFileSystem.h"
#include "platform/SystemClock.h"
#include "settings/MailSetting.h"
#include "settings/SettingsStore.h"
#include "testing/ScriptedMessageBoxes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string hex(const char* bytes, size_t size) {
  std::string out;
  char pair[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
    out += pair;
  }
  return out.empty() ? "=" : out;
}

std::string hexText(const char* text) { return hex(text, std::strlen(text)); }

std::string hexOptional(const std::optional<std::string>& text) {
  return text ? hexText(text->c_str()) : "absent";
}

void dump(const SettingsStore& store) {
  const Profile& p = store.profile();
  std::printf(
      "profile size=%d version=%d settingCount=%d checkInterval=%d smtpPort=%d logLevel=%d "
      "popBeforeSmtp=%d popPort=%d lastSaveTime=%d smtpSecurity=%d smtpAuth=%d "
      "oauthProvider=%d\n",
      p.size, p.version, p.settingCount, p.checkInterval, p.smtpPort, p.logLevel, p.popBeforeSmtp,
      p.popPort, p.lastSaveTime, p.smtpSecurity, p.smtpAuth, p.oauthProvider);
  std::printf("texts %s %s %s %s %s %s %s %s %s\n", hexText(p.mailAddress).c_str(),
              hexText(p.userName).c_str(), hexText(p.smtpServer).c_str(),
              hexText(p.popServer).c_str(), hexText(p.popAccount).c_str(),
              hexText(p.popPassword).c_str(), hexText(p.smtpUser).c_str(),
              hexText(p.oauthClientId).c_str(), hexText(p.oauthTenant).c_str());
  const LocalTime& t = p.lastCheck;
  std::printf("lastCheck %d %d %d %d %d %d %d %d\n", t.year, t.month, t.dayOfWeek, t.day, t.hour,
              t.minute, t.second, t.milliseconds);
  for (int i = 0; i < SettingsStore::SlotCount; ++i) {
    const MailSetting& s = *store.slot(i);
    std::printf("slot %d %u %d %d %d %u", i, s.flags, s.operation, s.startDate, s.endDate,
                s.timeMask);
    for (int32_t time : s.sendTimes) std::printf(" %d", time);
    std::printf(" %u %u %u %d %d %d %s %s %s %s %s %s\n", s.monthMask, s.weekMask, s.dayMask,
                s.holidayRule, s.everyWeeks, s.lateLimitMinutes, hexText(s.name).c_str(),
                hexText(s.subject).c_str(), hexOptional(s.body).c_str(), hexOptional(s.to).c_str(),
                hexOptional(s.cc).c_str(), hexOptional(s.extraText).c_str());
  }
  const BusinessDays& d = store.businessDays();
  std::printf("calendar %d %d %d %d extra", d.saturday, d.sunday, d.nationalHolidays, d.yearEnd);
  for (int32_t date : d.extraHolidays) std::printf(" %d", date);
  std::printf(" not");
  for (int32_t date : d.notHolidays) std::printf(" %d", date);
  std::printf(" company");
  for (const BusinessDays::Range& range : d.companyHolidays)
    std::printf(" %d-%d", range.first, range.last);
  std::printf("\nmarks");
  for (const OccurrenceMarks::Mark& mark : store.marks().all())
    std::printf(" %d:%d:%d:%d", mark.slot, mark.date, mark.time, mark.kind);
  std::printf("\nplanwindow %d %d\n", store.planWindowSize().width, store.planWindowSize().height);
}

int load(SettingsStore& store, const char* path) {
  store.setSaveFilePath(path);
  auto file = store.openSaveFileForRead();
  if (!file) {
    std::printf("load cannot open\n");
    return 1;
  }
  const int result = store.loadSaveFile(*file);
  std::printf("load %d\n", result);
  return result == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  RealFileSystem files;
  ScriptedMessageBoxes boxes;
  SystemClock logClock;
  ActivityLog log(logClock);
  SettingsStore store(files, boxes, log);
  const std::string command = argv[1];
  int status = 0;
  if (command == "dump") {
    status = load(store, argv[2]);
    if (status == 0) dump(store);
  } else if (command == "resave" && argc == 4) {
    status = load(store, argv[2]);
    store.setSaveFilePath(argv[3]);
    if (status == 0) status = store.saveAll() == 0 ? 0 : 1;
  } else if (command == "saveprofile" && argc == 4) {
    // As in the program: the header is saved after the file was loaded.
    status = load(store, argv[2]);
    store.profile().checkInterval = std::atoi(argv[3]);
    if (status == 0) status = store.saveProfile() == 0 ? 0 : 1;
  } else {
    return 2;
  }
  for (const auto& box : boxes.shown) std::printf("box %s\n", hexText(box.text.c_str()).c_str());
  std::fflush(stdout);
  return status;
}
