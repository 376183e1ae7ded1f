// The 送信予定 window as the main window opens it: what it lists, read back
// through the controls' own messages; choosing a day; skipping, taking a
// skip back and sending now; the keyboard; its size; following the
// program's changes.

#include <commctrl.h>

#include "res/resource.h"
#include "schedule/Scheduler.h"
#include "settings/OccurrenceMarks.h"
#include "ui/SendPlanWindow.h"
#include "MainWindowFixture.h"

namespace {

using Boxes = MessageBoxes;

class SendPlanWindowTest : public MainWindowFixture {
 public:
  SendPlanWindow* plan() { return window->planWindow(); }
  HWND planHwnd() { return plan() ? plan()->hwnd() : nullptr; }
  HWND item(int id) { return GetDlgItem(planHwnd(), id); }

  // Opens it from the menu bar; it must be there.
  void openPlan() {
    command(IDM_SEND_PLAN);
    ASSERT_NE(plan(), nullptr);
  }

  std::vector<std::string> rows() {
    HWND list = item(IDC_PLAN_LIST);
    std::vector<std::string> lines;
    const int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::string line;
      for (int column = 0; column < 5; ++column) {
        char text[256] = "";
        LVITEMA cell = {};
        cell.iSubItem = column;
        cell.pszText = text;
        cell.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(&cell));
        line += (column ? " | " : "") + std::string(text);
      }
      lines.push_back(line);
    }
    return lines;
  }
  std::string row(int index) {
    const std::vector<std::string> all = rows();
    return size_t(index) < all.size() ? all[size_t(index)] : "(none)";
  }
  std::vector<std::string> neverSending() {
    HWND never = item(IDC_PLAN_NEVER);
    std::vector<std::string> lines;
    const int count = int(SendMessageA(never, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[256] = "";
      SendMessageA(never, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      lines.push_back(text);
    }
    return lines;
  }
  std::string heading() {
    char text[256] = "";
    GetWindowTextA(item(IDC_PLAN_HEADING), text, sizeof text);
    return text;
  }

  // As a click on the row does it.
  void selectRow(int index) {
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(item(IDC_PLAN_LIST), LVM_SETITEMSTATE, WPARAM(index),
                 reinterpret_cast<LPARAM>(&state));
  }
  bool enabled(int id) { return IsWindowEnabled(item(id)) != FALSE; }
  void press(int id) {
    ASSERT_TRUE(enabled(id)) << id;
    SendMessageA(item(id), BM_CLICK, 0, 0);
    pumpMessages();
  }

  // The mouse on the calendar's cell of `date`, which must be in view.
  void clickDay(int32_t date) {
    HWND calendar = item(IDC_PLAN_CALENDAR);
    RECT client;
    GetClientRect(calendar, &client);
    for (int y = 0; y < client.bottom; y += 2) {
      for (int x = 0; x < client.right; x += 2) {
        MCHITTESTINFO hit = {};
        hit.cbSize = sizeof hit;
        hit.pt = {x, y};
        SendMessageA(calendar, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if ((hit.uHit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE &&
            hit.st.wYear * 10000 + hit.st.wMonth * 100 + hit.st.wDay == date) {
          SendMessageA(calendar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
          SendMessageA(calendar, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
          pumpMessages();
          return;
        }
      }
    }
    ADD_FAILURE() << "no cell for " << date;
  }
  void showMonthOf(int32_t date) {
    SYSTEMTIME day = {};
    day.wYear = WORD(date / 10000);
    day.wMonth = WORD(date / 100 % 100);
    day.wDay = WORD(date % 100);
    SendMessageA(item(IDC_PLAN_CALENDAR), MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&day));
  }

  // A key pressed in `target`, through the message loop as the program
  // runs it.
  void key(HWND target, UINT vk, bool shift = false) {
    SetFocus(target);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    PostMessageA(target, WM_KEYDOWN, vk, 1);
    PostMessageA(target, WM_KEYUP, vk, 0xC0000001);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT || (window && window->handleDialogMessage(msg))) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
  }

  const OccurrenceMarks& marks() { return window->store().marks(); }
  // The marks the save file holds now.
  OccurrenceMarks savedMarks() {
    ScriptedMessageBoxes quiet;
    ActivityLog noLog(clock);
    SettingsStore reread(files, quiet, noLog);
    reread.setSaveFilePath(savePath);
    auto in = reread.openSaveFileForRead();
    EXPECT_TRUE(in && reread.loadSaveFile(*in) == 0);
    return reread.marks();
  }
  const char* tip() { return window->getNotifyTip(); }
  void timerTick(UINT_PTR id) {
    SendMessageA(window->getHwnd(), WM_TIMER, id, 0);
    pumpMessages();
  }
};

// The save file of the old list box's test, with a dated subject and files.
void sundrySettings(SettingsStore& store) {
  std::snprintf(store.slot(0)->subject, sizeof store.slot(0)->subject, "%s", "週報{m/d}");
  store.slot(0)->weekMask = 1u << 3;  // Wednesdays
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
  store.slot(9)->attachments = {"C:\\報告\\{yyyymm}.xlsx", "C:\\b.pdf"};
}

// 2005/06/01, a Wednesday, 09:00: thirty days from today, and the
// settings that never send with why. Edits not yet saved do not count.
TEST_F(SendPlanWindowTest, MenuCommandListsTheNextSendsExactly) {
  start(sundrySettings);
  for (QorCheckBox* box : form().monthBoxes) box->setState(false);
  openPlan();
  EXPECT_TRUE(IsWindowVisible(planHwnd()));
  EXPECT_EQ(GetWindow(planHwnd(), GW_OWNER), window->getHwnd());
  char title[64] = "";
  GetWindowTextA(planHwnd(), title, sizeof title);
  EXPECT_STREQ(title, "送信予定");
  EXPECT_EQ(plan()->chosenDate(), 0);
  EXPECT_EQ(heading(), "2005/06/01(水) から 30 日間");
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "2005/06/01(水) 09:30 | 1. 朝の連絡 | 週報6/1 |  | 予定",
                        "2005/06/08(水) 09:30 | 1. 朝の連絡 | 週報6/8 |  | 予定",
                        "2005/06/13(月) 17:05 | 10. 第二月曜 | s | 2 | 予定",
                        "2005/06/15(水) 09:30 | 1. 朝の連絡 | 週報6/15 |  | 予定",
                        "2005/06/22(水) 09:30 | 1. 朝の連絡 | 週報6/22 |  | 予定",
                        "2005/06/29(水) 09:30 | 1. 朝の連絡 | 週報6/29 |  | 予定",
                    }));
  EXPECT_EQ(neverSending(), (std::vector<std::string>{
                                "3. 月なし  送信されません（月が選ばれていません）",
                                "5. 休止中  送信されません（無効です）",
                                "7. 終了済み  送信されません（有効期間が終わっています）",
                            }));
  // The column headers, in order.
  HWND header = reinterpret_cast<HWND>(SendMessageA(item(IDC_PLAN_LIST), LVM_GETHEADER, 0, 0));
  std::vector<std::string> titles;
  for (int i = 0; i < int(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)); ++i) {
    char text[32] = "";
    HDITEMA column = {};
    column.mask = HDI_TEXT;
    column.pszText = text;
    column.cchTextMax = sizeof text;
    SendMessageA(header, HDM_GETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&column));
    titles.push_back(text);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"日時", "設定", "件名", "添付", "状態"}));
  // Nothing selected yet: nothing to skip or send.
  EXPECT_FALSE(enabled(IDC_PLAN_SKIP));
  EXPECT_FALSE(enabled(IDC_PLAN_UNDO));
  EXPECT_FALSE(enabled(IDC_PLAN_SEND_NOW));
  EXPECT_TRUE(enabled(IDCANCEL));
  EXPECT_TRUE(boxes.shown.empty());
}

// An occurrence the holiday rule moved says so with the day it left; a
// setting whose every day is off is among those that never send.
TEST_F(SendPlanWindowTest, MovedOccurrencesTellTheDayTheyLeft) {
  // 06/04 and 06/05 are a weekend.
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
  openPlan();
  EXPECT_EQ(rows(),
            (std::vector<std::string>{
                "2005/06/03(金) 09:30 | 2. 土曜の報告 | s |  | 前の営業日へ移動（6/4 土曜日）",
                "2005/06/06(月) 09:30 | 3. 日曜の報告 | s |  | 次の営業日へ移動（6/5 日曜日）",
            }));
  EXPECT_EQ(neverSending(), (std::vector<std::string>{
                                "1. 朝の連絡  送信されません（無効です）",
                                "4. 土曜だけ  送信されません（当てはまる日がすべて休日です）",
                            }));
}

TEST_F(SendPlanWindowTest, NothingEnabledListsNothing) {
  start([](SettingsStore& store) {
    store.slot(0)->flags = 0;
    std::snprintf(store.slot(0)->name, 32, "%s", "");
  });
  openPlan();
  EXPECT_EQ(rows(), std::vector<std::string>{});
  EXPECT_EQ(heading(), "2005/06/01(水) から 30 日間　送信予定はありません");
  EXPECT_EQ(neverSending(), std::vector<std::string>{});
  EXPECT_FALSE(IsWindowVisible(item(IDC_PLAN_NEVER)));
  EXPECT_FALSE(IsWindowVisible(item(IDC_PLAN_NEVER_LABEL)));
}

// The tray menu carries the command after 元のサイズに戻す; its choice opens
// the window as the menu bar's does, and a second choice brings the same
// window to the front.
TEST_F(SendPlanWindowTest, TrayMenuOpensItAndASecondOpenBringsItForward) {
  start();
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "PALLOX_IDR_PMENU");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 1), UINT(IDM_SEND_PLAN));
  DestroyMenu(menu);

  PostMessageA(window->getHwnd(), WM_COMMAND, MAKEWPARAM(IDM_SEND_PLAN, 0), 0);
  pumpMessages();
  ASSERT_NE(plan(), nullptr);
  const HWND first = planHwnd();
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(row(0), "2005/06/01(水) 09:30 | 1. 朝の連絡 | おはよう |  | 予定");

  command(IDM_RESTORE);
  EXPECT_EQ(GetForegroundWindow(), window->getHwnd());
  PostMessageA(window->getHwnd(), WM_COMMAND, MAKEWPARAM(IDM_SEND_PLAN, 0), 0);
  pumpMessages();
  EXPECT_EQ(planHwnd(), first);
  EXPECT_EQ(GetForegroundWindow(), first);
  int windows = 0;
  for (HWND found = FindWindowExA(nullptr, nullptr, SendPlanWindow::ClassName, nullptr); found;
       found = FindWindowExA(nullptr, found, SendPlanWindow::ClassName, nullptr))
    ++windows;
  EXPECT_EQ(windows, 1);
}

// 2005/07/18 is 海の日: the day's sends moved to the 19th, and June's 18th,
// a Saturday, to the 20th.
void eighteenthOnNextBusinessDay(SettingsStore& store) {
  store.slot(0)->dayMask = 1u << 17;
  store.slot(0)->weekMask = 0;
  store.slot(0)->holidayRule = MailSetting::HolidayNext;
}

TEST_F(SendPlanWindowTest, ChoosingADayShowsItsSendsAndItsDaysOff) {
  start(eighteenthOnNextBusinessDay);
  openPlan();
  EXPECT_EQ(
      rows(),
      std::vector<std::string>{
          "2005/06/20(月) 09:30 | 1. 朝の連絡 | おはよう |  | 次の営業日へ移動（6/18 土曜日）"});

  showMonthOf(20050701);
  clickDay(20050718);
  EXPECT_EQ(plan()->chosenDate(), 20050718);
  EXPECT_EQ(heading(), "2005/07/18(月)　休日: 海の日　送信予定はありません");
  EXPECT_EQ(rows(), std::vector<std::string>{});

  // The arrows walk the calendar, and the list follows.
  key(item(IDC_PLAN_CALENDAR), VK_RIGHT);
  EXPECT_EQ(plan()->chosenDate(), 20050719);
  EXPECT_EQ(heading(), "2005/07/19(火)");
  EXPECT_EQ(
      rows(),
      std::vector<std::string>{
          "2005/07/19(火) 09:30 | 1. 朝の連絡 | おはよう |  | 次の営業日へ移動（7/18 海の日）"});

  key(item(IDC_PLAN_CALENDAR), VK_UP);
  EXPECT_EQ(plan()->chosenDate(), 20050712);
  EXPECT_EQ(heading(), "2005/07/12(火)　送信予定はありません");

  // Days before today cannot be chosen, by key or by mouse.
  showMonthOf(20050602);
  clickDay(20050602);
  EXPECT_EQ(plan()->chosenDate(), 20050602);
  key(item(IDC_PLAN_CALENDAR), VK_UP);
  key(item(IDC_PLAN_CALENDAR), VK_LEFT);
  key(item(IDC_PLAN_CALENDAR), VK_LEFT);
  EXPECT_EQ(plan()->chosenDate(), 20050601);
  clickDay(20050531);
  EXPECT_GE(plan()->chosenDate(), 20050601);

  press(IDC_PLAN_SPAN);
  EXPECT_EQ(plan()->chosenDate(), 0);
  EXPECT_EQ(heading(), "2005/06/01(水) から 30 日間");
  EXPECT_EQ(rows().size(), 1u);
}

// What the calendar is told when it asks for the bold days of the months
// it shows: days with a send that goes.
TEST_F(SendPlanWindowTest, BoldDaysAreTheDaysThatSend) {
  start(eighteenthOnNextBusinessDay);
  openPlan();
  NMDAYSTATE request = {};
  request.nmhdr.hwndFrom = item(IDC_PLAN_CALENDAR);
  request.nmhdr.idFrom = IDC_PLAN_CALENDAR;
  request.nmhdr.code = MCN_GETDAYSTATE;
  request.stStart.wYear = 2005;
  request.stStart.wMonth = 11;
  request.stStart.wDay = 1;
  request.cDayState = 3;
  SendMessageA(planHwnd(), WM_NOTIFY, IDC_PLAN_CALENDAR, reinterpret_cast<LPARAM>(&request));
  ASSERT_NE(request.prgDayState, nullptr);
  // 11/18 is a Friday; 12/18 a Sunday, so the 19th; 2006/01/18 a Wednesday.
  EXPECT_EQ(request.prgDayState[0], 1u << 17);
  EXPECT_EQ(request.prgDayState[1], 1u << 18);
  EXPECT_EQ(request.prgDayState[2], 1u << 17);

  // A skipped one leaves its day plain.
  window->store().setMarks([] {
    OccurrenceMarks m;
    m.set({0, 20051219, 930, OccurrenceMarks::Skipped});
    return m;
  }());
  plan()->refresh();
  SendMessageA(planHwnd(), WM_NOTIFY, IDC_PLAN_CALENDAR, reinterpret_cast<LPARAM>(&request));
  EXPECT_EQ(request.prgDayState[1], 0u);
}

// この回を送信しない marks the occurrence, in the store and the save file at
// once, and the tip moves on; 取り消す takes the mark away again. A save that
// fails says so and marks nothing.
TEST_F(SendPlanWindowTest, SkipMarksTheOccurrenceAndUndoClearsIt) {
  start();
  openPlan();
  selectRow(0);
  EXPECT_TRUE(enabled(IDC_PLAN_SKIP));
  EXPECT_FALSE(enabled(IDC_PLAN_UNDO));
  press(IDC_PLAN_SKIP);
  EXPECT_EQ(row(0), "2005/06/01(水) 09:30 | 1. 朝の連絡 | おはよう |  | スキップ");
  const OccurrenceMarks::Mark skipped{0, 20050601, 930, OccurrenceMarks::Skipped};
  EXPECT_EQ(marks().all(), std::vector<OccurrenceMarks::Mark>{skipped});
  EXPECT_EQ(savedMarks().all(), std::vector<OccurrenceMarks::Mark>{skipped});
  EXPECT_STREQ(tip(), "Zendrik\n次回 06/02 09:30 朝の連絡");
  // Still selected, now to be taken back or sent after all.
  EXPECT_FALSE(enabled(IDC_PLAN_SKIP));
  EXPECT_TRUE(enabled(IDC_PLAN_UNDO));
  EXPECT_TRUE(enabled(IDC_PLAN_SEND_NOW));

  press(IDC_PLAN_UNDO);
  EXPECT_EQ(row(0), "2005/06/01(水) 09:30 | 1. 朝の連絡 | おはよう |  | 予定");
  EXPECT_TRUE(marks().empty());
  EXPECT_TRUE(savedMarks().empty());
  EXPECT_STREQ(tip(), "Zendrik\n次回 06/01 09:30 朝の連絡");
  EXPECT_TRUE(boxes.shown.empty());

  files.failOpenForWrite = true;
  press(IDC_PLAN_SKIP);
  files.failOpenForWrite = false;
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].owner, planHwnd());
  EXPECT_EQ(boxes.shown[0].type, Boxes::Ok | Boxes::IconError);
  EXPECT_FALSE(boxes.shown[0].text.empty());
  EXPECT_TRUE(marks().empty());
  EXPECT_EQ(row(0), "2005/06/01(水) 09:30 | 1. 朝の連絡 | おはよう |  | 予定");

  // Skipped, its minute passes it by.
  press(IDC_PLAN_SKIP);
  clock.set(LocalTime{2005, 6, 3, 1, 9, 30, 10, 0});
  timerTick(IDT_SCHEDULE);
  EXPECT_TRUE(sender.calls.empty());
  EXPECT_EQ(row(0), "2005/06/02(木) 09:30 | 1. 朝の連絡 | おはよう |  | 予定");
}

// 今すぐ送信 asks first; yes hands the occurrence over at once, and its own
// minute sends nothing more. One whose time has come meanwhile is told.
TEST_F(SendPlanWindowTest, SendNowAsksThenHandsTheSend) {
  start();
  openPlan();
  selectRow(0);
  boxes.answer(Boxes::IdNo);
  press(IDC_PLAN_SEND_NOW);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "この回を今すぐ送信しますか？");
  EXPECT_EQ(boxes.shown[0].type, Boxes::YesNo | Boxes::IconQuestion);
  EXPECT_EQ(boxes.shown[0].owner, planHwnd());
  EXPECT_TRUE(sender.calls.empty());
  EXPECT_TRUE(marks().empty());

  boxes.shown.clear();
  boxes.answer(Boxes::IdYes);
  press(IDC_PLAN_SEND_NOW);
  ASSERT_EQ(sender.calls.size(), 1u);
  EXPECT_EQ(sender.calls[0].subject, "おはよう");
  EXPECT_EQ(row(0), "2005/06/01(水) 09:30 | 1. 朝の連絡 | おはよう |  | 送信済み（早め）");
  EXPECT_EQ(savedMarks().all(),
            (std::vector<OccurrenceMarks::Mark>{{0, 20050601, 930, OccurrenceMarks::SentEarly}}));
  EXPECT_FALSE(enabled(IDC_PLAN_SEND_NOW));
  EXPECT_STREQ(tip(), "Zendrik\n次回 06/02 09:30 朝の連絡");
  clock.set(LocalTime{2005, 6, 3, 1, 9, 30, 10, 0});
  timerTick(IDT_SCHEDULE);
  EXPECT_EQ(sender.calls.size(), 1u);

  // The list still shows 06/02 09:30 as to come when its minute has passed.
  EXPECT_EQ(row(0), "2005/06/02(木) 09:30 | 1. 朝の連絡 | おはよう |  | 予定");
  selectRow(0);
  clock.set(LocalTime{2005, 6, 4, 2, 9, 31, 0, 0});
  boxes.shown.clear();
  boxes.answer(Boxes::IdYes);
  press(IDC_PLAN_SEND_NOW);
  EXPECT_EQ(shownTexts(),
            (std::vector<std::string>{"この回を今すぐ送信しますか？", Scheduler::PastText}));
  EXPECT_EQ(boxes.shown.back().type, Boxes::Ok | Boxes::IconExclamation);
  EXPECT_EQ(sender.calls.size(), 1u);
}

// Tab walks the controls that can take it, Enter presses the focused
// button or else 閉じる, Esc closes.
TEST_F(SendPlanWindowTest, KeyboardWalksPressesAndCloses) {
  start();
  openPlan();
  HWND list = item(IDC_PLAN_LIST);
  // Nothing selected: the three buttons of a send are off the way.
  key(list, VK_TAB);
  EXPECT_EQ(GetFocus(), item(IDCANCEL));
  key(GetFocus(), VK_TAB);
  EXPECT_EQ(GetFocus(), item(IDC_PLAN_CALENDAR));
  key(GetFocus(), VK_TAB);
  EXPECT_EQ(GetFocus(), item(IDC_PLAN_SPAN));
  key(GetFocus(), VK_TAB, true);
  EXPECT_EQ(GetFocus(), item(IDC_PLAN_CALENDAR));

  // The arrows in the list select; Enter on a focused button presses it.
  key(list, VK_DOWN);
  EXPECT_EQ(row(0), "2005/06/01(水) 09:30 | 1. 朝の連絡 | おはよう |  | 予定");
  ASSERT_TRUE(enabled(IDC_PLAN_SKIP));
  key(item(IDC_PLAN_SKIP), VK_RETURN);
  EXPECT_EQ(row(0), "2005/06/01(水) 09:30 | 1. 朝の連絡 | おはよう |  | スキップ");
  // The button went off with the focus on it: the focus is back in the list.
  EXPECT_EQ(GetFocus(), list);
  EXPECT_NE(plan(), nullptr);

  key(list, VK_ESCAPE);
  EXPECT_EQ(plan(), nullptr);
  openPlan();
  key(item(IDC_PLAN_LIST), VK_RETURN);
  EXPECT_EQ(plan(), nullptr);
  EXPECT_TRUE(alive());
}

// The size the user leaves it at comes back the next time, from the save
// file; a window left as it opened writes nothing.
TEST_F(SendPlanWindowTest, TheSizeLeftIsTheSizeOpened) {
  start();
  const std::vector<uint8_t> before = files.files[savePath];
  openPlan();
  const int dpi = window->getDpi();
  RECT outer;
  GetWindowRect(planHwnd(), &outer);
  EXPECT_EQ(outer.right - outer.left, MulDiv(SendPlanWindow::DefaultWidth, dpi, 96));
  EXPECT_EQ(outer.bottom - outer.top, MulDiv(SendPlanWindow::DefaultHeight, dpi, 96));
  SendMessageA(planHwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(plan(), nullptr);
  EXPECT_EQ(files.files[savePath], before);

  openPlan();
  SetWindowPos(planHwnd(), nullptr, 0, 0, MulDiv(1000, dpi, 96), MulDiv(640, dpi, 96),
               SWP_NOMOVE | SWP_NOZORDER);
  press(IDCANCEL);
  EXPECT_EQ(plan(), nullptr);
  EXPECT_EQ(window->store().planWindowSize().width, 1000);
  EXPECT_EQ(window->store().planWindowSize().height, 640);

  // Another run of the program reads it back.
  window.reset();
  pumpMessages();
  UnregisterClassA("pxclass", GetModuleHandleA(nullptr));
  build();
  ASSERT_EQ(window->startUp(GetModuleHandleA(nullptr)), 0);
  openPlan();
  GetWindowRect(planHwnd(), &outer);
  EXPECT_EQ(outer.right - outer.left, MulDiv(1000, dpi, 96));
  EXPECT_EQ(outer.bottom - outer.top, MulDiv(640, dpi, 96));
  // The least it takes, whatever the file says.
  SetWindowPos(planHwnd(), nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(planHwnd(), &outer);
  EXPECT_EQ(outer.right - outer.left, MulDiv(SendPlanWindow::MinWidth, dpi, 96));
}

// The list follows a save, a send coming home, a retry and a new day.
TEST_F(SendPlanWindowTest, FollowsSavesSendsRetriesAndTheDay) {
  start([](SettingsStore& store) { store.profile().retryFailed = 1; });
  openPlan();
  EXPECT_EQ(row(0), "2005/06/01(水) 09:30 | 1. 朝の連絡 | おはよう |  | 予定");

  type(form().headerFields[2], "昼の連絡");
  type(form().sendTimeFields[0], "12");
  type(form().sendTimeFields[1], "5");
  command(IDM_SAVE);
  EXPECT_EQ(row(0), "2005/06/01(水) 12:05 | 1. 朝の連絡 | 昼の連絡 |  | 予定");

  // The send fails for a passing reason: its retry in the next minute.
  sender.result = 1;
  sender.failureKind = FailureClass::Passing;
  clock.set(LocalTime{2005, 6, 3, 1, 12, 5, 10, 0});
  timerTick(IDT_SCHEDULE);
  ASSERT_EQ(sender.calls.size(), 1u);
  EXPECT_EQ(row(0), "2005/06/01(水) 12:06 | 1. 朝の連絡 | 昼の連絡 |  | 再試行 2 回目");
  EXPECT_EQ(row(1), "2005/06/02(木) 12:05 | 1. 朝の連絡 | 昼の連絡 |  | 予定");

  // It goes at its minute and comes home.
  sender.result = 0;
  clock.set(LocalTime{2005, 6, 3, 1, 12, 6, 10, 0});
  timerTick(IDT_SCHEDULE);
  ASSERT_EQ(sender.calls.size(), 2u);
  EXPECT_EQ(row(0), "2005/06/02(木) 12:05 | 1. 朝の連絡 | 昼の連絡 |  | 予定");
  EXPECT_EQ(heading(), "2005/06/01(水) から 30 日間");

  clock.set(LocalTime{2005, 6, 4, 2, 0, 0, 30, 0});
  timerTick(IDT_SCHEDULE);
  EXPECT_EQ(heading(), "2005/06/02(木) から 30 日間");
  EXPECT_EQ(row(0), "2005/06/02(木) 12:05 | 1. 朝の連絡 | 昼の連絡 |  | 予定");
  EXPECT_EQ(rows().back(), "2005/07/01(金) 12:05 | 1. 朝の連絡 | 昼の連絡 |  | 予定");
}

}  // namespace
