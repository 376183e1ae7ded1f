// Mails the scheduler could not send are told at the tray icon: one balloon
// after a run with failures, a count in the tip until the log is opened.
// Driven through the window's real messages with the tray and shell seams.

#include "MainWindowFixture.h"

namespace {

// Title every balloon for a run with failures is expected to carry.
const char kTitle[] = "送信に失敗しました";
// The same text as RecordingSender's default refusedReason, so expected balloon lines built from
// it match the reason the fake reports.
const char kRefused[] = "送信先のメールアドレスが正しくありません";

class MainWindowFailureNoticeTest : public MainWindowFixture {
 public:
  // A setting due daily at 09:30, to the given address.
  static std::unique_ptr<MailSetting> dueAtHalfPast(const char* name, const char* to) {
    auto setting = validSetting(name, "件名");
    // 0x7F sets all seven day bits, so the mail is due on any day; validSetting's 0x3E leaves two
    // of them clear.
    setting->weekMask = 0x7F;
    setting->to = std::string(to);
    return setting;
  }

  // One timer tick at hh:mm of the fixture's day.
  void tickAt(int hour, int minute) {
    // Only hour and minute change, so the date stays 2005/06/01 and the expected lines read 06/01.
    LocalTime now = morning();
    now.hour = uint16_t(hour);
    now.minute = uint16_t(minute);
    clock.set(now);
    // WM_TIMER is sent, not posted, so the check runs before SendMessageA returns; pumpMessages
    // then handles whatever the run posted back, such as its finished job.
    SendMessageA(window->getHwnd(), WM_TIMER, IDT_SCHEDULE, 0);
    pumpMessages();
  }

  // trayCalls() is one static list shared by every test; the fixture's SetUp clears it, and the
  // tests clear it again after start-up so only the tick's calls count.
  static std::vector<TrayCall> balloons() {
    std::vector<TrayCall> found;
    for (const TrayCall& call : trayCalls()) {
      if (call.flags & NIF_INFO) found.push_back(call);
    }
    return found;
  }

  // The tip the icon shows now: the last one handed to the shell.
  static std::string shownTip() {
    // Stays empty when no recorded call carried NIF_TIP.
    std::string tip;
    for (const TrayCall& call : trayCalls()) {
      if (call.flags & NIF_TIP) tip = call.tip;
    }
    return tip;
  }
};

TEST_F(MainWindowFailureNoticeTest, TwoFailuresAndOneSuccessShowOneBalloonWithTheTwoLines) {
  sender.refusedTo = {"bad@example.com", "worse@example.com"};
  start([](SettingsStore& store) {
    // Logging is off here, yet the balloon and tip are still expected.
    store.profile().logLevel = 0;  // what is told does not depend on what is logged
    store.setSlot(0, dueAtHalfPast("朝の連絡", "bad@example.com"));
    store.setSlot(1, dueAtHalfPast("届く連絡", "good@example.com"));
    store.setSlot(2, dueAtHalfPast("週報", "worse@example.com"));
  });
  trayCalls().clear();

  // One tick at 09:31 sends all three 09:30 mails in one run, so their two failures share one
  // balloon.
  tickAt(9, 31);

  ASSERT_EQ(sender.calls.size(), 3u);
  const std::vector<TrayCall> shown = balloons();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, DWORD(NIM_MODIFY));
  EXPECT_EQ(shown[0].id, 1u);
  // Balloon fields are only copied by recordTrayCall when cbSize reaches the V2 size, so this also
  // shows they were read.
  EXPECT_EQ(shown[0].size, DWORD(NOTIFYICONDATAW_V2_SIZE));
  EXPECT_EQ(shown[0].infoTitle, kTitle);
  // One line per failed mail in slot order, as "name MM/DD hh:mm: reason"; the mail that went
  // through has no line.
  EXPECT_EQ(shown[0].info,
            "朝の連絡 06/01 09:30: 送信先のメールアドレスが正しくありません\n"
            "週報 06/01 09:30: 送信先のメールアドレスが正しくありません");
  EXPECT_EQ(shown[0].infoFlags, DWORD(NIIF_WARNING));
  EXPECT_EQ(shownTip(), "Zendrik\n送信失敗 2 件");
  EXPECT_TRUE(boxes.shown.empty()) << "never a modal box";
  EXPECT_TRUE(alive());
}

TEST_F(MainWindowFailureNoticeTest, TwentyFailuresEndWithTheCountOfTheRest) {
  sender.refusedTo = {"bad@example.com"};
  start([](SettingsStore& store) {
    for (int i = 0; i < SettingsStore::SlotCount; ++i) {
      const std::string name = "設定" + std::to_string(i + 1);
      store.setSlot(i, dueAtHalfPast(name.c_str(), "bad@example.com"));
    }
  });
  trayCalls().clear();

  tickAt(9, 30);

  const std::vector<TrayCall> shown = balloons();
  ASSERT_EQ(shown.size(), 1u);
  const std::string& text = shown[0].info;
  // Every line is kept whole and the text stays within 255 bytes.
  EXPECT_LE(text.size(), 255u);
  std::vector<std::string> lines;
  // When find returns npos, end - pos is huge and substr takes the rest, so the last line is
  // pushed before the break.
  for (size_t pos = 0;;) {
    const size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  ASSERT_GE(lines.size(), 2u);
  const size_t whole = lines.size() - 1;
  for (size_t k = 0; k < whole; ++k) {
    EXPECT_EQ(lines[k], "設定" + std::to_string(k + 1) + " 06/01 09:30: " + kRefused);
  }
  // The last line counts the failures that did not fit: if 7 whole lines fit, it reads ほか 13 件.
  EXPECT_EQ(lines.back(), "ほか " + std::to_string(20 - whole) + " 件");
  EXPECT_EQ(shownTip(), "Zendrik\n送信失敗 20 件");
}

TEST_F(MainWindowFailureNoticeTest, RunsWithoutFailureShowNothing) {
  start([](SettingsStore& store) {
    store.setSlot(0, dueAtHalfPast("朝の連絡", "good@example.com"));
  });
  trayCalls().clear();

  // At 09:29 nothing is due, so only the 09:30 tick sends.
  tickAt(9, 29);  // nothing due
  tickAt(9, 30);  // sent
  EXPECT_EQ(sender.calls.size(), 1u);
  EXPECT_TRUE(balloons().empty());
  // With no unseen failures the tip names the next send instead of a count.
  EXPECT_EQ(shownTip(), "Zendrik\n次回 06/02 09:30 朝の連絡");
  EXPECT_EQ(window->unseenFailures(), 0);
}

TEST_F(MainWindowFailureNoticeTest, StartUpRunTellsWhatFailedWhileAway) {
  sender.refusedTo = {"bad@example.com"};
  seedSaveFile([](SettingsStore& store) {
    auto setting = dueAtHalfPast("朝の連絡", "bad@example.com");
    setting->flags |= MailSetting::SendUnsent;
    store.setSlot(0, std::move(setting));
    LocalTime yesterday = morning();
    yesterday.day = 31;
    yesterday.month = 5;
    yesterday.dayOfWeek = 2;
    store.profile().lastCheck = yesterday;
  });
  // Fields run year, month, dayOfWeek, day, hour, so this is 2005/06/01 10:00; with lastCheck on
  // 05/31, both 09:30 sends since then were missed.
  clock.set(LocalTime{2005, 6, 3, 1, 10, 0, 0, 0});
  // Built by hand because start() would seed the save file again and overwrite this one.
  build();
  ASSERT_EQ(window->startUp(GetModuleHandleA(nullptr)), 0);
  pumpMessages();  // the run's job comes home as a message

  const std::vector<TrayCall> shown = balloons();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].info, std::string("朝の連絡 05/31 09:30: ") + kRefused +
                               "\n朝の連絡 06/01 09:30: " + kRefused);
  EXPECT_EQ(shownTip(), "Zendrik\n送信失敗 2 件");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowFailureNoticeTest, BalloonClickOpensTheLogAndClearsTheCount) {
  sender.refusedTo = {"bad@example.com"};
  start(
      [](SettingsStore& store) { store.setSlot(0, dueAtHalfPast("朝の連絡", "bad@example.com")); });
  tickAt(9, 30);
  ASSERT_EQ(window->unseenFailures(), 1);
  trayCalls().clear();

  // What the shell sends when the balloon is clicked: the icon's id 1 in wParam and the event in
  // lParam.
  const LRESULT result = SendMessageA(window->getHwnd(), WM_TRAY_ICON, 1, NIN_BALLOONUSERCLICK);
  pumpMessages();

  EXPECT_EQ(result, 0);
  EXPECT_EQ(shell.opened, std::vector<std::string>{window->logFilePath()});
  EXPECT_EQ(window->unseenFailures(), 0);
  // The next send comes back in the tip.
  ASSERT_EQ(trayCalls().size(), 1u);
  EXPECT_EQ(trayCalls()[0].message, DWORD(NIM_MODIFY));
  EXPECT_EQ(trayCalls()[0].tip, "Zendrik\n次回 06/02 09:30 朝の連絡");
  EXPECT_FALSE(visible()) << "the window stays where it was";
}

TEST_F(MainWindowFailureNoticeTest, TipCountRisesUntilTheLogIsOpened) {
  sender.refusedTo = {"bad@example.com"};
  start([](SettingsStore& store) {
    store.setSlot(0, dueAtHalfPast("朝の連絡", "bad@example.com"));
    store.setSlot(1, dueAtHalfPast("週報", "bad@example.com"));
    // Send times are written as hhmm, so 945 makes the second setting due at 09:45.
    store.slot(1)->sendTimes[0] = 945;
  });

  struct Step {
    const char* what;
    std::function<void(MainWindowFailureNoticeTest&)> act;
    int unseen;
    const char* tip;
  };
  const Step steps[] = {
      {"first failure", [](MainWindowFailureNoticeTest& t) { t.tickAt(9, 30); }, 1,
       "Zendrik\n送信失敗 1 件"},
      {"a run without sends keeps it", [](MainWindowFailureNoticeTest& t) { t.tickAt(9, 40); }, 1,
       "Zendrik\n送信失敗 1 件"},
      {"second failure adds", [](MainWindowFailureNoticeTest& t) { t.tickAt(9, 45); }, 2,
       "Zendrik\n送信失敗 2 件"},
      {"a save that moves the next send keeps it",
       [](MainWindowFailureNoticeTest& t) {
         // The form holds slot 0, and field 1 is its minute, so its next send moves to 09:50.
         t.type(t.form().sendTimeFields[1], "50");
         t.command(IDM_SAVE);
       },
       2, "Zendrik\n送信失敗 2 件"},
      {"a viewer that does not open keeps it",
       [](MainWindowFailureNoticeTest& t) {
         // A viewer that fails to open leaves the count; accepts is restored so the last step's
         // open succeeds.
         t.shell.accepts = false;
         t.command(IDM_OPEN_LOG);
         t.shell.accepts = true;
       },
       2, "Zendrik\n送信失敗 2 件"},
      {"the menu's open log brings the next send back",
       [](MainWindowFailureNoticeTest& t) { t.command(IDM_OPEN_LOG); }, 0,
       "Zendrik\n次回 06/01 09:50 朝の連絡"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(*this);
    EXPECT_EQ(window->unseenFailures(), step.unseen);
    EXPECT_EQ(shownTip(), step.tip);
  }
  // Failures came at 09:30 and 09:45; the 09:40 run had none.
  EXPECT_EQ(balloons().size(), 2u) << "one balloon per run with failures";
  // Both attempts to open the log are recorded, the refused one as well.
  EXPECT_EQ(shell.opened.size(), 2u);
}

}  // namespace
