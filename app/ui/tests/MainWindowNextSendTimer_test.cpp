// Timer IDT_NEXT_SEND: armed for the minute the next mail is due, so the mail does
// not wait for the regular check interval.

#include "res/resource.h"
#include "ui/SendPlanPresenter.h"
#include "ui/Win32DialogRunner.h"
#include "../../../util/tests/win/ModalScript.h"
#include "MainWindowFixture.h"

namespace {

LocalTime june1(int h, int mi, int s = 0, int ms = 0) {
  return LocalTime{2005, 6, 3, 1, uint16_t(h), uint16_t(mi), uint16_t(s), uint16_t(ms)};
}

class MainWindowNextSendTimerTest : public MainWindowFixture {
 public:
  const SendPlanPresenter::Wake& wake() { return window->sendPlan().wake(); }
  void timerTick(UINT_PTR id) {
    SendMessageA(window->getHwnd(), WM_TIMER, id, 0);
    pumpMessages();
  }
  // "YYYY/MM/DD hh:mm" of the occurrence waited for, or "" when not armed.
  std::string due() {
    if (!wake().armed) return "";
    char text[32];
    const LocalTime& d = wake().due;
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d", d.year, d.month, d.day, d.hour,
                  d.minute);
    return text;
  }
  std::string log() {
    window.reset();
    return readWholeFile(directory + "\\zendrik.log");
  }
};

TEST_F(MainWindowNextSendTimerTest, ArmedAtStartUpForTheNextOccurrenceAndLogged) {
  clock.set(june1(9, 0, 12, 500));
  start([](SettingsStore& store) { store.profile().logLevel = 9; });
  EXPECT_EQ(due(), "2005/06/01 09:30");
  EXPECT_EQ(wake().waitMs, 30u * 60000u - 12500u);
  EXPECT_NE(log().find(" next send 2005/06/01 09:30\r\n"), std::string::npos);
}

TEST_F(MainWindowNextSendTimerTest, OneWaitIsAtMostAnHour) {
  clock.set(june1(8, 0, 20));
  start();
  EXPECT_EQ(due(), "2005/06/01 09:30");
  EXPECT_EQ(wake().waitMs, 3600000u);
}

TEST_F(MainWindowNextSendTimerTest, NotArmedWhenNothingWillSend) {
  start([](SettingsStore& store) { store.slot(0)->monthMask = 0; });
  EXPECT_FALSE(wake().armed);
  // A save that makes a setting send arms it; one that stops the last stops it.
  for (QorCheckBox* box : form().monthBoxes) box->setState(true);
  command(IDM_SAVE);
  EXPECT_EQ(due(), "2005/06/01 09:30");
  form().enableBox->setState(false);
  command(IDM_SAVE);
  EXPECT_FALSE(wake().armed);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowNextSendTimerTest, ReArmedAfterARunAndASave) {
  start();
  ASSERT_EQ(due(), "2005/06/01 09:30");

  // A run (here of timer 1030) that sends the 09:30 mail waits for the next day's.
  clock.set(june1(9, 30, 40));
  timerTick(IDT_SCHEDULE);
  ASSERT_EQ(sender.calls.size(), 1u);
  EXPECT_EQ(due(), "2005/06/02 09:30");
  EXPECT_EQ(wake().waitMs, 3600000u);

  // A save from the form.
  type(form().sendTimeFields[0], "10");
  type(form().sendTimeFields[1], "15");
  command(IDM_SAVE);
  EXPECT_EQ(due(), "2005/06/01 10:15");
  EXPECT_EQ(wake().waitMs, 44u * 60000u + 20000u);
}

// A Friday mail sent on the business day before a holiday: the wake-up
// comes on Thursday 2026/03/19 for 春分の日, the mail goes then, and the
// next wake-up is the Friday after.
TEST_F(MainWindowNextSendTimerTest, AMailDueOnAHolidayGoesTheBusinessDayBefore) {
  clock.set(LocalTime{2026, 3, 4, 19, 9, 0, 0, 0});
  start([](SettingsStore& store) {
    auto setting = validSetting("週報", "今週の報告");
    setting->weekMask = 1u << 5;
    setting->holidayRule = 2;
    store.setSlot(0, std::move(setting));
  });
  ASSERT_EQ(due(), "2026/03/19 09:30");
  clock.set(LocalTime{2026, 3, 4, 19, 9, 30, 0, 10});
  timerTick(IDT_NEXT_SEND);
  ASSERT_EQ(sender.calls.size(), 1u);
  EXPECT_EQ(sender.calls[0].reason, "send mail timer: 2026/03/19 09:30: i=1,j=0");
  EXPECT_EQ(due(), "2026/03/27 09:30");
  clock.set(LocalTime{2026, 3, 5, 20, 9, 30, 0, 10});
  timerTick(IDT_SCHEDULE);
  EXPECT_EQ(sender.calls.size(), 1u) << "nothing on the holiday itself";
}

// A mail that failed for a passing reason: the wake-up comes for its retry a
// minute later, and the retry goes at that wake-up; then the next day's.
TEST_F(MainWindowNextSendTimerTest, WakesForAPendingRetry) {
  start([](SettingsStore& store) { store.profile().retryFailed = 1; });
  sender.result = 1;
  sender.failureKind = FailureClass::Passing;
  clock.set(june1(9, 30, 0, 20));
  timerTick(IDT_NEXT_SEND);
  ASSERT_EQ(sender.calls.size(), 1u);
  EXPECT_EQ(due(), "2005/06/01 09:31");
  EXPECT_EQ(wake().waitMs, 60000u - 20u);
  sender.result = 0;
  clock.set(june1(9, 31, 0, 15));
  timerTick(IDT_NEXT_SEND);
  ASSERT_EQ(sender.calls.size(), 2u);
  EXPECT_EQ(sender.calls[1].reason, "resend mail timer: 2005/06/01 09:30: i=1,j=0 (2)");
  EXPECT_EQ(due(), "2005/06/02 09:30");
}

// The clock moved on (set by hand) and the settings dialog is confirmed: the
// wait is worked out from the time read then.
TEST_F(MainWindowNextSendTimerTest, SettingsDialogOkArmsItAgain) {
  seedSaveFile();
  Win32DialogRunner realDialogs;
  build(MainWindowServices{boxes, files, clock, sender, realDialogs, shell, about, runKey,
                           credentials, directory + "\\zendrik.exe"});
  ASSERT_EQ(window->startUp(GetModuleHandleA(nullptr)), 0);
  ASSERT_EQ(wake().waitMs, 30u * 60000u);
  clock.set(june1(9, 20, 30));
  ModalScript script(IDC_POP_PASSWORD, [](HWND dialog) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  command(IDM_OPTIONS);
  EXPECT_TRUE(script.ran);
  EXPECT_FALSE(script.forcedClose);
  EXPECT_EQ(due(), "2005/06/01 09:30");
  EXPECT_EQ(wake().waitMs, 9u * 60000u + 30000u);
}

TEST_F(MainWindowNextSendTimerTest, BothTimersInTheDueMinuteSendOnce) {
  struct Case {
    const char* what;
    std::vector<std::pair<UINT_PTR, LocalTime>> ticks;
  };
  const Case cases[] = {
      {"1031 then 1030", {{IDT_NEXT_SEND, june1(9, 30, 0, 15)}, {IDT_SCHEDULE, june1(9, 30, 40)}}},
      {"1030 then 1031",
       {{IDT_SCHEDULE, june1(9, 30, 0, 5)}, {IDT_NEXT_SEND, june1(9, 30, 0, 20)}}},
      {"1031 twice", {{IDT_NEXT_SEND, june1(9, 30, 0, 15)}, {IDT_NEXT_SEND, june1(9, 30, 1)}}},
  };
  for (const Case& c : cases) {
    clock.set(june1(9, 0));
    // A new install each time: the journal of the last case would say
    // 09:30 was examined already.
    files.files.clear();
    start();
    for (const auto& tick : c.ticks) {
      clock.set(tick.second);
      timerTick(tick.first);
    }
    EXPECT_EQ(sender.calls.size(), 1u) << c.what;
    EXPECT_EQ(due(), "2005/06/02 09:30") << c.what;
    sender.calls.clear();
    window.reset();
    pumpMessages();
    UnregisterClassA("pxclass", GetModuleHandleA(nullptr));
  }
}

// The platform's timer itself: armed for a wait of 40 ms, it fires once, the
// run sends and the timer is armed again for the day after.
TEST_F(MainWindowNextSendTimerTest, TheArmedTimerFiresAndRunsTheScheduler) {
  clock.set(june1(9, 29, 59, 960));
  start();
  ASSERT_EQ(wake().waitMs, 40u);
  clock.set(june1(9, 30, 0, 10));
  for (int i = 0; i < 50 && sender.calls.empty(); ++i) {
    Sleep(20);
    pumpMessages();
  }
  ASSERT_EQ(sender.calls.size(), 1u);
  EXPECT_EQ(sender.calls[0].reason, "send mail timer: 2005/06/01 09:30: i=1,j=0");
  EXPECT_EQ(due(), "2005/06/02 09:30");
  for (int i = 0; i < 10; ++i) {
    Sleep(20);
    pumpMessages();
  }
  EXPECT_EQ(sender.calls.size(), 1u);
}

// Any other timer still goes down the default path and runs nothing.
TEST_F(MainWindowNextSendTimerTest, OtherTimersRunNothing) {
  start();
  const int writes = files.writeCount;
  clock.set(june1(9, 30, 30));
  timerTick(IDT_NEXT_SEND + 1);
  EXPECT_TRUE(sender.calls.empty());
  EXPECT_EQ(files.writeCount, writes);
}

}  // namespace
