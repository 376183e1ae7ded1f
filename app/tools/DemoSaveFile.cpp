// Writes a demo zendrik.dat with the program's own save-file code: a local
// SMTP server and one enabled setting due at the next whole minute, so a
// newcomer sees a scheduled mail arrive without typing anything. The run
// command writes it just before it starts the program; the setting sends
// unsent mails, so a start that comes after that minute still sends it.
// Prints the send time (HH:MM) on success.
//   zendrik-demo-save <path of zendrik.dat> <smtp host> <smtp port>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ActivityLog.h"
#include "platform/MessageBoxes.h"
#include "platform/RealFileSystem.h"
#include "platform/SystemClock.h"
#include "settings/SettingsStore.h"

namespace {

class StderrMessageBoxes : public MessageBoxes {
 public:
  int show(void*, const char* text, const char*, unsigned) override {
    std::fprintf(stderr, "zendrik-demo-save: save failed (%s)\n", text);
    return IdOk;
  }
};

void copyText(char* field, size_t size, const char* text) {
  std::strncpy(field, text, size - 1);
  field[size - 1] = '\0';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <zendrik.dat> <smtp host> <smtp port>\n", argv[0]);
    return 2;
  }
  RealFileSystem files;
  StderrMessageBoxes boxes;
  SystemClock logClock;
  ActivityLog log(logClock);
  SettingsStore store(files, boxes, log);
  store.setSaveFilePath(argv[1]);

  LocalTime now = SystemClock().now();
  Profile& profile = store.profile();
  profile.applyDefaults();
  profile.version = Profile::DialogVersion;
  profile.settingCount = SettingsStore::SlotCount;
  profile.checkInterval = 20;
  profile.smtpPort = std::atoi(argv[3]);
  profile.logLevel = 2;
  profile.lastCheck = now;
  copyText(profile.mailAddress, sizeof profile.mailAddress, "zendrik@example.com");
  copyText(profile.userName, sizeof profile.userName, "ゼンドリック");
  copyText(profile.smtpServer, sizeof profile.smtpServer, argv[2]);

  store.fillDefaultSlots();
  MailSetting& demo = *store.slot(0);
  int minutes = (now.hour * 60 + now.minute + 1) % (24 * 60);
  demo.flags = MailSetting::Enabled | MailSetting::SendUnsent;
  demo.operation = MailSetting::Or;
  demo.sendTimes[0] = (minutes / 60) * 100 + minutes % 60;
  demo.monthMask = 0xFFF;
  demo.weekMask = 0x7F;
  copyText(demo.name, sizeof demo.name, "お試しメール");
  copyText(demo.subject, sizeof demo.subject, "Zendrik からのお試しメール");
  demo.to = std::string("demo@example.com");
  demo.body = std::string("Zendrik の定時メールです。\r\n毎日この時刻に届きます。\r\n");

  if (store.saveAll() != 0) return 1;
  std::printf("%02d:%02d\n", minutes / 60, minutes % 60);
  return 0;
}
