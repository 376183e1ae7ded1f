// The next sends as the main window shows them: the "送信予定" box, the tray
// tip and the warning after saving a setting that never sends.

#include "res/resource.h"
#include "MainWindowFixture.h"

namespace {

using Boxes = MessageBoxes;

class MainWindowSendPlanTest : public MainWindowFixture {
 public:
  const char* tip() { return window->getNotifyTip(); }
  void timerTick(UINT_PTR id) {
    SendMessageA(window->getHwnd(), WM_TIMER, id, 0);
    pumpMessages();
  }
  void untickMonths() {
    for (QorCheckBox* box : form().monthBoxes) box->setState(false);
  }
};

TEST_F(MainWindowSendPlanTest, MenuCommandListsTheSavedSettings) {
  // 2005/06/01, a Wednesday, 09:00.
  start([](SettingsStore& store) {
    store.setSlot(2, validSetting("月なし", "s"));
    store.slot(2)->monthMask = 0;
    std::snprintf(store.slot(4)->name, 32, "%s", "休止中");
    store.setSlot(6, validSetting("終了済み", "s"));
    store.slot(6)->endDate = 20050531;
    store.setSlot(9, validSetting("第二月曜", "s"));
    store.slot(9)->operation = MailSetting::And;
    store.slot(9)->weekMask = 1u << 1;
    store.slot(9)->dayMask = 0x7Fu << 7;  // days 8 to 14
    store.slot(9)->sendTimes[0] = 1705;
  });
  // Edits not yet saved do not count.
  untickMonths();
  command(IDM_SEND_PLAN);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            "1. 朝の連絡  次回 2005/06/01(水) 09:30\n"
            "3. 月なし  送信されません（月が選ばれていません）\n"
            "5. 休止中  送信されません（無効です）\n"
            "7. 終了済み  送信されません（有効期間が終わっています）\n"
            "10. 第二月曜  次回 2005/06/13(月) 17:05");
  EXPECT_EQ(boxes.shown[0].caption, "Zendrik");
  EXPECT_EQ(boxes.shown[0].type, Boxes::Ok | Boxes::IconInformation);
  EXPECT_EQ(boxes.shown[0].owner, window->getHwnd());
}

// An occurrence the holiday rule moved says from which day and why; a
// setting whose every day is off says so as other never-sends do.
TEST_F(MainWindowSendPlanTest, MovedOccurrencesTellTheDayTheyWereDue) {
  // 2005/06/01, a Wednesday, 09:00; 06/04 and 06/05 are a weekend.
  start([](SettingsStore& store) {
    store.slot(0)->flags = 0;
    store.setSlot(1, validSetting("土曜の報告", "s"));
    store.slot(1)->dayMask = 1u << 3;  // the 4th
    store.slot(1)->weekMask = 0;
    store.slot(1)->holidayRule = MailSetting::HolidayPrevious;
    store.setSlot(2, validSetting("日曜の報告", "s"));
    store.slot(2)->dayMask = 1u << 4;  // the 5th
    store.slot(2)->weekMask = 0;
    store.slot(2)->holidayRule = MailSetting::HolidayNext;
    store.setSlot(3, validSetting("土曜だけ", "s"));
    store.slot(3)->weekMask = 1u << 6;
    store.slot(3)->holidayRule = MailSetting::HolidaySkip;
  });
  command(IDM_SEND_PLAN);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            "1. 朝の連絡  送信されません（無効です）\n"
            "2. 土曜の報告  次回 2005/06/03(金) 09:30（6/4 休日のため前の営業日）\n"
            "3. 日曜の報告  次回 2005/06/06(月) 09:30（6/5 休日のため次の営業日）\n"
            "4. 土曜だけ  送信されません（当てはまる日がすべて休日です）");
}

TEST_F(MainWindowSendPlanTest, MenuCommandWithNothingEnabled) {
  start([](SettingsStore& store) { store.slot(0)->flags = 0; });
  command(IDM_SEND_PLAN);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"有効な設定はありません"});
}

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
  timerTick(IDT_SCHEDULE);
  EXPECT_EQ(sender.calls.size(), 1u);
  EXPECT_STREQ(tip(), "Zendrik\n次回 06/02 12:05 昼の連絡");

  // Nothing left that will send: the product name alone.
  form().enableBox->setState(false);
  command(IDM_SAVE);
  EXPECT_STREQ(tip(), "Zendrik");
  EXPECT_EQ(trayCalls().back().tip, "Zendrik");
  EXPECT_TRUE(boxes.shown.empty());
}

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
