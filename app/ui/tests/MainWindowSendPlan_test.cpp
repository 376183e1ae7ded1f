// The next sends as the main window tells them: the menu item of the
// "送信予定" window (SendPlanWindow_test), the tray tip and the warning after
// saving a setting that never sends.

#include "res/resource.h"
#include "MainWindowFixture.h"

namespace {

using Boxes = MessageBoxes;

// Adds helpers for reading the window's tray tip, delivering one timer tick, and unticking every
// month box so the shown setting can never fall due.
class MainWindowSendPlanTest : public MainWindowFixture {
 public:
  const char* tip() { return window->getNotifyTip(); }
  // SendMessageA runs the handler at once, and pumping afterwards dispatches anything it queued,
  // so later checks see the whole tick.
  void timerTick(UINT_PTR id) {
    SendMessageA(window->getHwnd(), WM_TIMER, id, 0);
    pumpMessages();
  }
  void untickMonths() {
    for (QorCheckBox* box : form().monthBoxes) box->setState(false);
  }
};

// Tools is the bar's second popup, and each item is checked both by its label and by its command
// id.
TEST_F(MainWindowSendPlanTest, MenuBarCarriesTheCommand) {
  start();
  HMENU tools = GetSubMenu(GetMenu(window->getHwnd()), 1);
  char label[64] = {};
  GetMenuStringA(tools, 1, label, sizeof label, MF_BYPOSITION);
  EXPECT_STREQ(label, "送信予定(&S)");
  EXPECT_EQ(GetMenuItemID(tools, 1), UINT(IDM_SEND_PLAN));
  GetMenuStringA(tools, 2, label, sizeof label, MF_BYPOSITION);
  EXPECT_STREQ(label, "休日(&H)...");
  EXPECT_EQ(GetMenuItemID(tools, 2), UINT(IDM_BUSINESS_DAYS));
}

// The tip is the product name, a newline, then the next send's month/day, time and setting name;
// after start and after a save it reaches the tray as NIM_MODIFY.
TEST_F(MainWindowSendPlanTest, TipFollowsSavesAndSchedulerRuns) {
  start();
  EXPECT_STREQ(tip(), "Zendrik\n次回 06/01 09:30 朝の連絡");
  ASSERT_FALSE(trayCalls().empty());
  EXPECT_EQ(trayCalls().back().message, DWORD(NIM_MODIFY));
  EXPECT_EQ(trayCalls().back().tip, "Zendrik\n次回 06/01 09:30 朝の連絡");

  type(form().nameField, "昼の連絡");
  type(form().sendTimeFields[0], "12");
  type(form().sendTimeFields[1], "5");
  command(IDM_SAVE);
  EXPECT_STREQ(tip(), "Zendrik\n次回 06/01 12:05 昼の連絡");
  EXPECT_EQ(trayCalls().back().tip, "Zendrik\n次回 06/01 12:05 昼の連絡");

  // The run that sends the 12:05 mail moves the tip to the next day.
  clock.set(LocalTime{2005, 6, 3, 1, 12, 5, 30, 0});
  // At 12:05:30 the saved time has passed, so this tick sends once and the tip moves from 06/01 to
  // 06/02.
  timerTick(IDT_SCHEDULE);
  EXPECT_EQ(sender.calls.size(), 1u);
  EXPECT_STREQ(tip(), "Zendrik\n次回 06/02 12:05 昼の連絡");

  // Nothing left that will send: the product name alone.
  form().enableBox->setState(false);
  // With nothing enabled the tip loses its second line, and a switched-off setting gets no
  // never-sends warning.
  command(IDM_SAVE);
  EXPECT_STREQ(tip(), "Zendrik");
  EXPECT_EQ(trayCalls().back().tip, "Zendrik");
  EXPECT_TRUE(boxes.shown.empty());
}

// Slot 5 at 915, shown as 09:15, is earlier than slot 0's 09:30, so the tip names it even though
// slot 0 is on the form.
TEST_F(MainWindowSendPlanTest, TipShowsTheEarliestOfAllSettings) {
  start([](SettingsStore& store) {
    store.setSlot(5, validSetting("早い便", "s"));
    store.slot(5)->sendTimes[0] = 915;
  });
  EXPECT_STREQ(tip(), "Zendrik\n次回 06/01 09:15 早い便");
}

TEST_F(MainWindowSendPlanTest, WarningAfterSavingASettingWithNoMonth) {
  start();
  untickMonths();
  command(IDM_SAVE);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "この設定は送信されません（月が選ばれていません）");
  EXPECT_EQ(boxes.shown[0].caption, "Zendrik");
  EXPECT_EQ(boxes.shown[0].type, Boxes::Ok | Boxes::IconExclamation);
  // The save itself stands.
  EXPECT_EQ(window->store().snapshotSlot(0)->monthMask, 0u);
  EXPECT_FALSE(window->store().modified());
  EXPECT_STREQ(tip(), "Zendrik");

  // OK warns the same way, once.
  boxes.shown.clear();
  command(IDM_RESTORE);
  click(form().okButton);
  EXPECT_EQ(shownTexts(),
            std::vector<std::string>{"この設定は送信されません（月が選ばれていません）"});
  EXPECT_FALSE(visible());
}

TEST_F(MainWindowSendPlanTest, NoWarningWhenTheSavedSettingSendsOrIsOff) {
  struct Case {
    const char* what;
    std::function<void(MainWindowSendPlanTest&)> edit;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"sends", [](MainWindowSendPlanTest&) {}, {}},
      {"switched off with no month",
       [](MainWindowSendPlanTest& t) {
         t.untickMonths();
         t.form().enableBox->setState(false);
       },
       {}},
      {"refused by the checks",
       [](MainWindowSendPlanTest& t) {
         // An empty To fails the checks, so the month warning never appears; that warning only
         // follows a save that went through.
         t.untickMonths();
         t.type(t.form().headerFields[0], "");
       },
       {"宛先を入力してください"}},
      {"validity over",
       [](MainWindowSendPlanTest& t) {
         t.type(t.form().endDateFields[0], "2005");
         t.type(t.form().endDateFields[1], "5");
         t.type(t.form().endDateFields[2], "31");
       },
       {"この設定は送信されません（有効期間が終わっています）"}},
  };
  // The old window is destroyed, drained and its class unregistered, so the next start() can
  // register the class again.
  for (const Case& c : cases) {
    start();
    c.edit(*this);
    command(IDM_SAVE);
    EXPECT_EQ(shownTexts(), c.boxes) << c.what;
    window.reset();
    pumpMessages();
    UnregisterClassA("pxclass", GetModuleHandleA(nullptr));
  }
}

}  // namespace
