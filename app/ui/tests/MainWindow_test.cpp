// The main window's commands under Wine, driven through real messages with
// scripted message boxes.

#include <functional>

#include "delivery/Journal.h"
#include "res/resource.h"
#include "platform/SystemErrorText.h"
#include "MainWindowFixture.h"

namespace {

using Boxes = MessageBoxes;

// Box types as the scripted boxes record them: the button set and the icon flag combined.
const unsigned kExclamation = Boxes::Ok | Boxes::IconExclamation;
const unsigned kYesNoQuestion = Boxes::YesNo | Boxes::IconQuestion;

class MainWindowTest : public MainWindowFixture {
 public:
  // Types year, month and day into the three fields of one date, in that order.
  void setDate(QorTextField* const fields[3], const char* y, const char* m, const char* d) {
    type(fields[0], y);
    type(fields[1], m);
    type(fields[2], d);
  }
  // Reads the saved copy of a slot, not the working one the form edits, so edits show here only
  // once a save has gone through.
  std::string savedSubject(int index) { return window->store().snapshotSlot(index)->subject; }
};

// Each selector entry is the slot number counted from 1, a period, a space and the name, so an
// empty slot shows "2. ". The window starts hidden and unmodified.
TEST_F(MainWindowTest, StartUpShowsSlotZeroAndNamesEverySlot) {
  start([](SettingsStore& store) { store.setSlot(4, validSetting("five", "s")); });
  EXPECT_EQ(window->currentIndex, 0);
  EXPECT_EQ(comboItem(form().nameCombo, 0), "1. 朝の連絡");
  EXPECT_EQ(comboItem(form().nameCombo, 4), "5. five");
  EXPECT_EQ(comboItem(form().nameCombo, 1), "2. ");
  EXPECT_EQ(selected(form().nameCombo), 0);
  EXPECT_EQ(text(form().nameField), "朝の連絡");
  EXPECT_EQ(text(form().startDateFields[0]), "2005");
  EXPECT_EQ(text(form().startDateFields[1]), "1");
  EXPECT_EQ(text(form().endDateFields[2]), "31");
  EXPECT_EQ(text(form().sendTimeFields[0]), "9");
  EXPECT_EQ(text(form().sendTimeFields[1]), "30");
  EXPECT_EQ(text(form().headerFields[0]), "to@example.com");
  EXPECT_EQ(text(form().bodyArea), "本文です。\r\n二行目");
  EXPECT_TRUE(form().weekBoxes[1]->getState());
  EXPECT_FALSE(form().weekBoxes[0]->getState());
  EXPECT_TRUE(form().monthBoxes[11]->getState());
  EXPECT_FALSE(visible());
  EXPECT_FALSE(window->store().modified());
}

// Each case starts from the saved slot 0, applies one edit and saves; a null message means the
// save must raise no box at all.
TEST_F(MainWindowTest, ValidationMessagesOnSave) {
  struct Case {
    const char* what;
    std::function<void(MainWindowTest&)> edit;
    const char* message;  // null: accepted
  };
  // The table pins the checks' order and ranges: day 0 is accepted, 29 February only in a leap
  // year, hours up to 23 and minutes up to 59, the schedule before the To, and the To before the
  // subject.
  const Case cases[] = {
      {"empty name", [](MainWindowTest& t) { t.type(t.form().nameField, ""); },
       "設定名を入力してください"},
      {"day 0 passes",
       [](MainWindowTest& t) { t.setDate(t.form().startDateFields, "2005", "2", "0"); }, nullptr},
      {"29 February 2005",
       [](MainWindowTest& t) { t.setDate(t.form().startDateFields, "2005", "2", "29"); },
       "開始年月日の入力値に誤りがあります"},
      {"29 February 2004",
       [](MainWindowTest& t) { t.setDate(t.form().startDateFields, "2004", "2", "29"); }, nullptr},
      {"month 13",
       [](MainWindowTest& t) { t.setDate(t.form().startDateFields, "2004", "13", "1"); },
       "開始年月日の入力値に誤りがあります"},
      {"empty month", [](MainWindowTest& t) { t.setDate(t.form().endDateFields, "2004", "", "1"); },
       "終了年月日の入力値に誤りがあります"},
      {"31 April", [](MainWindowTest& t) { t.setDate(t.form().endDateFields, "2030", "4", "31"); },
       "終了年月日の入力値に誤りがあります"},
      {"hour 24", [](MainWindowTest& t) { t.type(t.form().sendTimeFields[0], "24"); },
       "送信時間の入力値に誤りがあります"},
      {"minute 60", [](MainWindowTest& t) { t.type(t.form().sendTimeFields[1], "60"); },
       "送信時間の入力値に誤りがあります"},
      {"23:59",
       [](MainWindowTest& t) {
         t.type(t.form().sendTimeFields[0], "23");
         t.type(t.form().sendTimeFields[1], "59");
       },
       nullptr},
      {"empty To", [](MainWindowTest& t) { t.type(t.form().headerFields[0], ""); },
       "宛先を入力してください"},
      {"empty subject", [](MainWindowTest& t) { t.type(t.form().headerFields[2], ""); },
       "件名を入力してください"},
      {"To checked before subject",
       [](MainWindowTest& t) {
         t.type(t.form().headerFields[0], "");
         t.type(t.form().headerFields[2], "");
       },
       "宛先を入力してください"},
      {"schedule checked before addressing",
       [](MainWindowTest& t) {
         t.type(t.form().headerFields[0], "");
         t.type(t.form().sendTimeFields[1], "99");
       },
       "送信時間の入力値に誤りがあります"},
      {"empty CC and body",
       [](MainWindowTest& t) {
         t.type(t.form().headerFields[1], "");
         t.type(t.form().bodyArea, "");
       },
       nullptr},
  };
  start();
  // One window serves every case, so each case resets the form and the recorded boxes before its
  // edit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->showSetting(0);  // back to the saved content
    boxes.shown.clear();
    c.edit(*this);
    command(IDM_SAVE);
    if (c.message) {
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_EQ(boxes.shown[0].text, c.message);
      EXPECT_EQ(boxes.shown[0].caption, "Zendrik");
      EXPECT_EQ(boxes.shown[0].type, kExclamation);
      EXPECT_EQ(boxes.shown[0].owner, window->getHwnd());
    } else {
      // On failure the message prints the first unexpected box's text.
      EXPECT_TRUE(boxes.shown.empty()) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
    }
  }
}

TEST_F(MainWindowTest, SaveStoresTheFormAndKeepsTheSelection) {
  start();
  // The clock reads 14:07, which the save stores as lastSaveTime 1407, the hour times 100 plus the
  // minute.
  clock.set(LocalTime{2005, 6, 3, 1, 14, 7, 0, 0});
  type(form().headerFields[2], "新しい件名");
  type(form().nameField, "改名");
  command(IDM_SAVE);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(savedSubject(0), "新しい件名");
  EXPECT_EQ(window->profile().lastSaveTime, 1407);
  // The selector's entry is rebuilt from the new name at once.
  EXPECT_EQ(comboItem(form().nameCombo, 0), "1. 改名");
  // The refreshed entry is still the one shown in the selector.
  EXPECT_EQ(selected(form().nameCombo), 0);
  EXPECT_FALSE(window->store().modified());

  // OK saves as well, and hides the window.
  command(IDM_RESTORE);
  type(form().headerFields[2], "OKで保存");
  // OK runs the same save, so the new subject reaches the saved copy before the window hides.
  click(form().okButton);
  EXPECT_EQ(savedSubject(0), "OKで保存");
  EXPECT_FALSE(visible());
}

TEST_F(MainWindowTest, SelectorMovesOnlyOnSelEndOkAndJumpsBackOnBadInput) {
  start([](SettingsStore& store) { store.setSlot(3, validSetting("four", "s4")); });

  // A selection change alone is not a move.
  SendMessageA(form().nameCombo->getHwnd(), CB_SETCURSEL, 3, 0);
  // Sent to the combo's parent as WM_COMMAND, the way the combo itself reports a change.
  SendMessageA(GetParent(form().nameCombo->getHwnd()), WM_COMMAND, MAKEWPARAM(1219, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(form().nameCombo->getHwnd()));
  EXPECT_EQ(window->currentIndex, 0);

  type(form().startDateFields[1], "13");
  // Month 13 fails the checks, so the move is refused: the box shows, the selector jumps back to
  // slot 0 and the bad value stays in the form for the user to fix.
  choose(3);
  ASSERT_EQ(shownTexts(), std::vector<std::string>{"開始年月日の入力値に誤りがあります"});
  EXPECT_EQ(window->currentIndex, 0);
  EXPECT_EQ(selected(form().nameCombo), 0);
  EXPECT_EQ(text(form().startDateFields[1]), "13");

  type(form().startDateFields[1], "2");
  type(form().headerFields[2], "変更した件名");
  boxes.shown.clear();
  // With valid input the move goes through and writes the edit into working slot 0. The year 2005,
  // month 2 and the untouched day 1 give startDate 20050201, which is year*10000+month*100+day.
  choose(3);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(window->currentIndex, 3);
  EXPECT_EQ(text(form().nameField), "four");
  EXPECT_EQ(selected(form().nameCombo), 3);
  // The old slot holds the edit, but nothing was saved.
  EXPECT_STREQ(window->store().slot(0)->subject, "変更した件名");
  EXPECT_EQ(window->store().slot(0)->startDate, 20050201);
  // The saved copy still has the old subject, and the store counts as modified until a save.
  EXPECT_EQ(savedSubject(0), "おはよう");
  EXPECT_TRUE(window->store().modified());
}

TEST_F(MainWindowTest, DisabledSettingIsSavedAndLeftWithoutValidation) {
  start();
  // Clicking the enable box unticks it, which disables the editors but leaves OK and the selector
  // usable.
  click(form().enableBox);
  EXPECT_FALSE(form().enableBox->getState());
  for (QorWindow* editor :
       {static_cast<QorWindow*>(form().nameField), static_cast<QorWindow*>(form().bodyArea),
        static_cast<QorWindow*>(form().dayBoxes[30]), static_cast<QorWindow*>(form().submitButton),
        static_cast<QorWindow*>(form().operationCombo)}) {
    EXPECT_FALSE(IsWindowEnabled(editor->getHwnd())) << editor->getEyec();
  }
  EXPECT_TRUE(IsWindowEnabled(form().okButton->getHwnd()));
  EXPECT_TRUE(IsWindowEnabled(form().nameCombo->getHwnd()));

  type(form().nameField, "");
  type(form().headerFields[0], "");
  // A disabled setting skips the checks: an empty name, an empty To and hour 77 raise no box on
  // moving away, and OK still saves.
  type(form().sendTimeFields[0], "77");
  choose(5);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(window->currentIndex, 5);
  choose(0);
  EXPECT_FALSE(IsWindowEnabled(form().nameField->getHwnd()));
  click(form().okButton);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(window->store().snapshotSlot(0)->isEnabled());
  // Hour 77 and the slot's 30 minutes are stored unchecked as 7730, in the hour*100+minute form.
  EXPECT_EQ(window->store().snapshotSlot(0)->sendTimes[0], 7730);

  // Ticking it again brings the editors back at once.
  click(form().enableBox);
  EXPECT_TRUE(IsWindowEnabled(form().nameField->getHwnd()));
  EXPECT_TRUE(IsWindowEnabled(form().clearButton->getHwnd()));
}

TEST_F(MainWindowTest, ExitIgnoresOperatorAndStartUpBehaviour) {
  start();
  // CB_SETCURSEL sets the operation and execSend combos directly; whatever they hold, an exit with
  // no changes ends at once without a box.
  SendMessageA(form().operationCombo->getHwnd(), CB_SETCURSEL, 2, 0);
  SendMessageA(form().execSendCombo->getHwnd(), CB_SETCURSEL, 1, 0);
  command(IDM_EXIT);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(alive());
}

TEST_F(MainWindowTest, TrayExitAsksNothingAndCloseAsksFirst) {
  start();
  // Without Yes scripted, the question leaves the program running; the second close, answered Yes,
  // ends it.
  SendMessageA(window->getHwnd(), WM_CLOSE, 0, 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "終了しますか？");
  EXPECT_EQ(boxes.shown[0].type, kYesNoQuestion);
  EXPECT_TRUE(alive());

  boxes.answer(Boxes::IdYes);
  SendMessageA(window->getHwnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(alive());
}

TEST_F(MainWindowTest, TrayMenuExitWithoutChanges) {
  start();
  // The tray menu's choice arrives as a plain command.
  PostMessageA(window->getHwnd(), WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
  // The posted command sits in the queue until this dispatches it.
  pumpMessages();
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(alive());

  // The tray menu itself: restore, the send plan, start with Windows, the
  // guide and exit, with separators between.
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "PALLOX_IDR_PMENU");
  ASSERT_NE(menu, nullptr);
  // The menu is loaded by name from the running module; positions 2 and 4 are not checked.
  HMENU popup = GetSubMenu(menu, 0);
  EXPECT_EQ(GetMenuItemID(popup, 0), UINT(IDM_RESTORE));
  EXPECT_EQ(GetMenuItemID(popup, 1), UINT(IDM_SEND_PLAN));
  EXPECT_EQ(GetMenuItemID(popup, 3), UINT(IDM_AUTOSTART));
  EXPECT_EQ(GetMenuItemID(popup, 5), UINT(IDM_MANUAL));
  EXPECT_EQ(GetMenuItemID(popup, 6), UINT(IDM_EXIT));
  DestroyMenu(menu);
}

TEST_F(MainWindowTest, SaveQuestionAtExit) {
  start([](SettingsStore& store) { store.setSlot(1, validSetting("two", "s2")); });

  // Cancel: the program goes on with the edit still in the form.
  type(form().headerFields[2], "編集中");
  boxes.answer(Boxes::IdCancel);
  command(IDM_EXIT);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "変更を保存しますか？");
  EXPECT_EQ(boxes.shown[0].type, Boxes::YesNoCancel | Boxes::IconQuestion);
  EXPECT_TRUE(alive());
  EXPECT_EQ(text(form().headerFields[2]), "編集中");

  // Yes with an enabled setting whose To is empty: refused, still running.
  type(form().headerFields[0], "");
  boxes.shown.clear();
  boxes.answer(Boxes::IdYes);
  // Yes runs the same checks as a save, so the empty To refuses it, the exit is abandoned and the
  // saved copy stays unchanged.
  command(IDM_EXIT);
  EXPECT_EQ(shownTexts(),
            (std::vector<std::string>{"変更を保存しますか？", "宛先を入力してください"}));
  EXPECT_TRUE(alive());
  EXPECT_EQ(savedSubject(0), "おはよう");

  // Yes with valid content saves and ends.
  type(form().headerFields[0], "to@example.com");
  boxes.shown.clear();
  boxes.answer(Boxes::IdYes);
  command(IDM_EXIT);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"変更を保存しますか？"});
  EXPECT_FALSE(alive());
  EXPECT_EQ(savedSubject(0), "編集中");
}

TEST_F(MainWindowTest, NoAtTheSaveQuestionEndsWithoutSaving) {
  start();
  // A copy of the file's bytes is taken first, so the test can show that No leaves the file
  // exactly as it was.
  const std::vector<uint8_t> before = files.files[savePath];
  type(form().headerFields[2], "捨てる");
  boxes.answer(Boxes::IdNo);
  SendMessageA(window->getHwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"変更を保存しますか？"});
  EXPECT_FALSE(alive());
  EXPECT_EQ(files.files[savePath], before);
}

TEST_F(MainWindowTest, FailedSaveKeepsTheProgramRunning) {
  start();
  type(form().headerFields[2], "保存できない");
  files.failOpenForWrite = true;
  boxes.answer(Boxes::IdYes);
  command(IDM_EXIT);
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"変更を保存しますか？",
                                                    "ファイルオープン中にエラーが発生しました"}));
  EXPECT_TRUE(alive());
  // The failed write leaves the store modified, which is why the next exit asks again.
  EXPECT_TRUE(window->store().modified());

  // The question comes again, since the edit still is not on disk.
  files.failOpenForWrite = false;
  boxes.shown.clear();
  boxes.answer(Boxes::IdYes);
  command(IDM_EXIT);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"変更を保存しますか？"});
  EXPECT_FALSE(alive());
  EXPECT_EQ(savedSubject(0), "保存できない");
}

TEST_F(MainWindowTest, NewListLeavesTheSavedListToTheScheduler) {
  start();
  // The form shows twenty empty slots and an unticked enable box, while the saved copy, which the
  // scheduler reads, keeps slot 0's mail.
  command(IDM_NEW_LIST);
  EXPECT_TRUE(boxes.shown.empty());
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(comboItem(form().nameCombo, i), std::to_string(i + 1) + ". ");
  }
  EXPECT_EQ(text(form().nameField), "");
  EXPECT_FALSE(form().enableBox->getState());
  EXPECT_EQ(savedSubject(0), "おはよう");

  // 09:30 on a Wednesday: slot 0 of the saved list falls due.
  clock.set(LocalTime{2005, 6, 3, 1, 9, 31, 0, 0});
  // Sent rather than posted, so the scheduler has run by the time the call returns and its single
  // send can be counted.
  SendMessageA(window->getHwnd(), WM_TIMER, IDT_SCHEDULE, 0);
  ASSERT_EQ(sender.calls.size(), 1u);
  EXPECT_EQ(sender.calls[0].subject, "おはよう");
  EXPECT_EQ(sender.calls[0].reason, "send mail timer: 2005/06/01 09:30: i=1,j=0");

  // Another timer id is not the scheduler's.
  clock.set(LocalTime{2005, 6, 4, 2, 9, 31, 0, 0});
  // A day later and still past 09:30, but timer id 77 is not the scheduler's, so nothing more is
  // sent.
  SendMessageA(window->getHwnd(), WM_TIMER, 77, 0);
  EXPECT_EQ(sender.calls.size(), 1u);
}

TEST_F(MainWindowTest, NewListAndRestoreAskOnlyAfterChanges) {
  start();
  type(form().headerFields[2], "変更");
  boxes.answer(Boxes::IdNo);
  command(IDM_NEW_LIST);
  // There are changes, so the new list asks first; No keeps the form as it was.
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"変更を破棄しますか？"});
  EXPECT_EQ(boxes.shown[0].type, kYesNoQuestion);
  EXPECT_EQ(text(form().nameField), "朝の連絡");

  boxes.shown.clear();
  boxes.answer(Boxes::IdYes);
  // Yes reloads the saved list into the form and clears the modified state, after which restoring
  // asks nothing.
  command(IDM_RESTORE_SAVED);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"変更を破棄して、保存データを読み込みますか？"});
  EXPECT_EQ(text(form().headerFields[2]), "おはよう");
  EXPECT_FALSE(window->store().modified());

  // Unchanged: restoring asks nothing.
  boxes.shown.clear();
  command(IDM_RESTORE_SAVED);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowTest, CancelRestoresEverySlotFromTheSavedList) {
  start([](SettingsStore& store) { store.setSlot(1, validSetting("two", "s2")); });
  command(IDM_RESTORE);
  type(form().headerFields[2], "変更一");
  choose(1);
  type(form().nameField, "変更二");
  choose(2);
  click(form().enableBox);
  type(form().nameField, "変更三");
  EXPECT_EQ(comboItem(form().nameCombo, 1), "2. 変更二");

  // Cancel throws away the edits in every slot, not only the one shown, hides the window and goes
  // back to slot 0.
  click(form().cancelButton);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(visible());
  EXPECT_EQ(window->currentIndex, 0);
  EXPECT_FALSE(window->store().modified());
  for (int i = 0; i < 20; ++i) {
    // equals compares content while EXPECT_NE compares addresses: the working slots are separate
    // objects from the saved ones, so later edits cannot reach the saved copy.
    EXPECT_TRUE(window->store().slot(i)->equals(window->store().snapshotSlot(i))) << i;
    EXPECT_NE(window->store().slot(i), window->store().snapshotSlot(i));
  }
  EXPECT_EQ(comboItem(form().nameCombo, 1), "2. two");
  EXPECT_EQ(text(form().headerFields[2]), "おはよう");
}

TEST_F(MainWindowTest, ClearResetsTheCurrentSettingOnYesOnly) {
  start();
  // Without Yes scripted, the question leaves the form as it is.
  click(form().clearButton);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"本当に初期化しますか？"});
  EXPECT_EQ(boxes.shown[0].type, kYesNoQuestion);
  EXPECT_EQ(text(form().nameField), "朝の連絡");

  boxes.answer(Boxes::IdYes);
  click(form().clearButton);
  EXPECT_EQ(text(form().nameField), "");
  // A cleared setting starts at year 2000 and ends at 3000 with enable unticked, so its editors
  // are disabled at once.
  EXPECT_EQ(text(form().startDateFields[0]), "2000");
  EXPECT_EQ(text(form().endDateFields[0]), "3000");
  EXPECT_EQ(text(form().headerFields[0]), "");
  EXPECT_FALSE(form().enableBox->getState());
  EXPECT_FALSE(IsWindowEnabled(form().nameField->getHwnd()));
  EXPECT_EQ(comboItem(form().nameCombo, 0), "1. ");
  EXPECT_EQ(savedSubject(0), "おはよう");
}

TEST_F(MainWindowTest, SubmitSendsTheFormAtLevelOne) {
  start();
  type(form().headerFields[2], "フォームの件名");
  click(form().submitButton);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"本当にテスト送信しますか？"});
  // Answered without Yes, the question sends nothing.
  EXPECT_TRUE(sender.calls.empty());

  boxes.shown.clear();
  boxes.answer(Boxes::IdYes);
  click(form().submitButton);
  ASSERT_EQ(sender.calls.size(), 1u);
  EXPECT_EQ(sender.calls[0].subject, "フォームの件名");
  // The sender is asked for level 1 and given the reason text that the log later shows; on success
  // only the confirmation box appears.
  EXPECT_EQ(sender.calls[0].configuredLevel, 1);
  EXPECT_EQ(sender.calls[0].reason, "TEST SEND: idx=1");
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"本当にテスト送信しますか？"});
  // The slot itself is untouched by a test send.
  EXPECT_STREQ(window->store().slot(0)->subject, "おはよう");

  // Only the addressing is checked; a failure says so with the error icon.
  type(form().nameField, "");
  // A nonzero sender result counts as a failure and adds the error box; the empty name did not
  // stop the send.
  sender.result = 1;
  boxes.shown.clear();
  boxes.answer(Boxes::IdYes);
  click(form().submitButton);
  EXPECT_EQ(shownTexts(),
            (std::vector<std::string>{"本当にテスト送信しますか？",
                                      "テスト送信に失敗しました。詳細はログを参照してください"}));
  EXPECT_EQ(boxes.shown[1].type, Boxes::Ok | Boxes::IconError);

  type(form().headerFields[0], "");
  boxes.shown.clear();
  // The empty To is refused before the question, so there is no confirmation and no third send.
  click(form().submitButton);
  EXPECT_EQ(shownTexts(), std::vector<std::string>{"宛先を入力してください"});
  EXPECT_EQ(sender.calls.size(), 2u);
}

TEST_F(MainWindowTest, MinimiseHidesAndTrayDoubleClickRestores) {
  start();
  command(IDM_RESTORE);
  EXPECT_TRUE(visible());
  // Minimising hides the window; the tray's double click, sent with icon id 1, shows it again, not
  // minimised and in front.
  SendMessageA(window->getHwnd(), WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(visible());

  SendMessageA(window->getHwnd(), WM_TRAY_ICON, 1, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(visible());
  EXPECT_FALSE(IsIconic(window->getHwnd()));
  EXPECT_EQ(GetForegroundWindow(), window->getHwnd());
}

TEST_F(MainWindowTest, TrayIconComesAndGoesWithTheWindow) {
  start();
  // Added with the product name; once the saved settings are known the tip
  // names the next mail.
  ASSERT_EQ(trayCalls().size(), 2u);
  const TrayCall added = trayCalls()[0];
  EXPECT_EQ(added.message, DWORD(NIM_ADD));
  EXPECT_EQ(added.id, 1u);
  // Flags 7 is NIF_MESSAGE, NIF_ICON and NIF_TIP together, so the add carries the callback
  // message, an icon and the tip.
  EXPECT_EQ(added.flags, 7u);
  EXPECT_EQ(added.callbackMessage, 1270u);
  EXPECT_EQ(added.tip, "Zendrik");
  EXPECT_NE(added.icon, nullptr);
  EXPECT_EQ(trayCalls()[1].message, DWORD(NIM_MODIFY));
  EXPECT_EQ(trayCalls()[1].id, 1u);
  EXPECT_EQ(trayCalls()[1].tip, "Zendrik\n次回 06/01 09:30 朝の連絡");
  // Destroying the window removes the icon with a third call.
  window.reset();
  ASSERT_EQ(trayCalls().size(), 3u);
  EXPECT_EQ(trayCalls()[2].message, DWORD(NIM_DELETE));
}

TEST_F(MainWindowTest, LogVersionAndMenuBar) {
  start();
  command(IDM_OPEN_LOG);
  // The log opens through the shell, by its path in the program's directory.
  EXPECT_EQ(shell.opened, std::vector<std::string>{directory + "\\zendrik.log"});
  command(IDM_VERSION);
  EXPECT_EQ(about.shown, std::vector<std::string>{"Zendrik 1.03"});
  // The version box gets the window's own icon, which must exist.
  EXPECT_EQ(about.lastIcon, window->icon());
  EXPECT_NE(window->icon(), nullptr);

  HMENU bar = GetMenu(window->getHwnd());
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  struct Item {
    int menu, position;
    UINT id;
    const char* label;
  };
  const Item items[] = {
      {0, 0, 1231, "新規作成(&N)"},
      {0, 1, 1232, "開く(&O)"},
      {0, 3, 1233, "上書き保存(&S)"},
      {0, 5, 1240, "終了(&X)"},
      {1, 0, 1254, "ログファイルを開く(&L)"},
      {1, 1, 1272, "送信予定(&S)"},
      {1, 2, 1273, "休日(&H)..."},
      {1, 4, 1236, "オプション(&O)"},
      {1, 5, 1280, "Windows 起動時に実行(&W)"},
      {2, 0, 1274, "使い方(&H)\tF1"},
      {2, 2, 1235, "バージョン情報(&V)"},
  };
  // Each listed item is checked by popup, position, id and label; positions not in the list are
  // not checked.
  for (const Item& item : items) {
    HMENU popup = GetSubMenu(bar, item.menu);
    char label[64] = {};
    GetMenuStringA(popup, item.position, label, sizeof label, MF_BYPOSITION);
    EXPECT_EQ(GetMenuItemID(popup, item.position), item.id);
    EXPECT_STREQ(label, item.label);
  }
  char label[64] = {};
  GetMenuStringA(bar, 1, label, sizeof label, MF_BYPOSITION);
  EXPECT_STREQ(label, "ツール(&T)");
}

// ヘルプ → 使い方, the tray's 使い方 and F1 send the same command; a guide
// that is not there, or that the shell will not open, is told with its path.
TEST_F(MainWindowTest, TheGuideOpensThroughTheShellOrABoxSaysWhereItWasLooked) {
  start();
  const std::string guide = directory + "\\zendrik-manual.html";
  command(IDM_MANUAL);
  ASSERT_EQ(boxes.shown.size(), 1u);
  // A missing guide gives a box naming the path that was looked at, after a newline, and the shell
  // is never called.
  EXPECT_EQ(boxes.shown[0].text, "使い方のファイルが見つかりません。\n" + guide);
  EXPECT_EQ(boxes.shown[0].type, Boxes::Ok | Boxes::IconExclamation);
  EXPECT_TRUE(shell.opened.empty());

  // Any content makes the guide exist in the fake file system.
  files.files[guide] = {'<'};
  command(IDM_MANUAL);
  EXPECT_EQ(shell.opened, std::vector<std::string>{guide});
  const struct {
    const char* what;
    HWND hwnd;
    UINT message;
    WPARAM key;
    bool opens;
  } keys[] = {
      {"F1 in the subject", form().headerFields[2]->getHwnd(), WM_KEYDOWN, VK_F1, true},
      {"F1 in the window", window->getHwnd(), WM_KEYDOWN, VK_F1, true},
      {"F1 released", window->getHwnd(), WM_KEYUP, VK_F1, false},
      {"F2 in the subject", form().headerFields[2]->getHwnd(), WM_KEYDOWN, VK_F2, false},
      {"F1 in another window", GetDesktopWindow(), WM_KEYDOWN, VK_F1, false},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.what);
    const size_t before = shell.opened.size();
    MSG message = {};
    message.hwnd = k.hwnd;
    message.message = k.message;
    message.wParam = k.key;
    // handleShortcut reports whether it took the key: only an F1 key-down aimed at the window or
    // one of its controls opens the guide, and every other message passes through.
    EXPECT_EQ(window->handleShortcut(message), k.opens);
    EXPECT_EQ(shell.opened.size(), before + (k.opens ? 1 : 0));
  }
  // The shortcuts add no box, since the guide is there.
  EXPECT_EQ(boxes.shown.size(), 1u);

  // The guide exists but the shell refuses it, which gives the second message with the same path.
  shell.accepts = false;
  command(IDM_MANUAL);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, "使い方のファイルを開けませんでした。\n" + guide);
}

TEST_F(MainWindowTest, FirstStartCancelledWritesNoSaveFile) {
  build();
  // With no dialog answer scripted, the first-start dialog does not complete the setup, so startUp
  // returns -1 after the information box and the error box.
  EXPECT_EQ(window->startUp(GetModuleHandleA(nullptr)), -1);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "はじめての起動ですね。\n最初に初期設定をしてください。");
  EXPECT_EQ(boxes.shown[0].type, Boxes::IconInformation);
  EXPECT_EQ(boxes.shown[1].text, "初期設定を行わなければ起動できません");
  EXPECT_EQ(boxes.shown[1].type, Boxes::IconError);
  ASSERT_EQ(dialogs.runs.size(), 1u);
  EXPECT_EQ(dialogs.runs[0].templateId, 1241);
  EXPECT_EQ(dialogs.runs[0].owner, window->getHwnd());
  // Nothing is written when the setup is abandoned.
  EXPECT_FALSE(files.exists(savePath));
}

TEST_F(MainWindowTest, FirstStartOverAnotherKindOfFileWritesTwentyEmptySettings) {
  // 3000 bytes of one repeated value do not read as a save file, so startUp treats this as a first
  // start.
  files.files[savePath] = std::vector<uint8_t>(3000, 0x5A);
  dialogs.answer(1);
  bool retryShownTicked = false;
  dialogs.onRun = [&](const ScriptedDialogRunner::Run& run) {
    // The dialog the first start opens, built as it asked: a new user's
    // failures for a passing reason are tried again unless they untick it.
    HWND dialog = CreateDialogParamA(run.module, MAKEINTRESOURCEA(run.templateId), run.owner,
                                     run.proc, run.param);
    ASSERT_NE(dialog, nullptr);
    // Reads the retry box as the dialog shows it when created, before anything is set by hand.
    retryShownTicked = IsDlgButtonChecked(dialog, IDC_RETRY_FAILED) == BST_CHECKED;
    DestroyWindow(dialog);
    // What OK stores: the dialog's fields and twenty records to follow.
    std::snprintf(window->profile().mailAddress, 128, "me@example.com");
    window->profile().settingCount = 20;
  };
  // The clock's 09:12:34 is what the written file records as the last check's minute 12 and second
  // 34.
  clock.set(LocalTime{2005, 6, 3, 1, 9, 12, 34, 0});
  build();
  ASSERT_EQ(window->startUp(GetModuleHandleA(nullptr)), 0);
  EXPECT_EQ(shownTexts(),
            std::vector<std::string>{"はじめての起動ですね。\n最初に初期設定をしてください。"});

  // A separate store with its own boxes and log reads the file back, so the check sees only what
  // was written to disk.
  ScriptedMessageBoxes quiet;
  ActivityLog noLog(clock);
  SettingsStore reread(files, quiet, noLog);
  reread.setSaveFilePath(savePath);
  std::unique_ptr<OpenedFile> file = reread.openSaveFileForRead();
  ASSERT_TRUE(file);
  ASSERT_EQ(reread.loadSaveFile(*file), 0);
  EXPECT_TRUE(retryShownTicked);
  EXPECT_STREQ(reread.profile().mailAddress, "me@example.com");
  EXPECT_EQ(reread.profile().retryFailed, 1);
  EXPECT_EQ(reread.profile().lastCheck.minute, 12);
  EXPECT_EQ(reread.profile().lastCheck.second, 34);
  // All twenty written slots read back empty, and the selector lists twenty entries.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(reread.slot(i)->equals(nullptr)) << i;
  EXPECT_EQ(comboItem(form().nameCombo, 19), "20. ");
  EXPECT_FALSE(visible());
}

TEST_F(MainWindowTest, FirstStartWhoseSaveFailsStops) {
  dialogs.answer(1);
  dialogs.onRun = [this](const ScriptedDialogRunner::Run&) {
    std::snprintf(window->profile().mailAddress, 128, "me@example.com");
    // The write failure is switched on only once the dialog has run, so it hits the first save.
    files.failOpenForWrite = true;
  };
  build();
  EXPECT_EQ(window->startUp(GetModuleHandleA(nullptr)), -1);
  EXPECT_EQ(shownTexts(),
            (std::vector<std::string>{"はじめての起動ですね。\n最初に初期設定をしてください。",
                                      "ファイルオープン中にエラーが発生しました"}));
  // A failed first save leaves no file behind.
  EXPECT_FALSE(files.exists(savePath));
}

TEST_F(MainWindowTest, OptionsRunTheSettingsDialogAndStartStopAreLogged) {
  // Log level 6 lets the start and stop lines through; destroying the window writes the stop line
  // after the start line.
  start([](SettingsStore& store) { store.profile().logLevel = 6; });
  command(IDM_OPTIONS);
  ASSERT_EQ(dialogs.runs.size(), 1u);
  EXPECT_EQ(dialogs.runs[0].templateId, 1241);
  EXPECT_EQ(dialogs.runs[0].owner, window->getHwnd());
  window.reset();
  const std::string log = readWholeFile(directory + "\\zendrik.log");
  size_t started = log.find(" Zendrik start -----------------\r\n");
  EXPECT_NE(started, std::string::npos) << log;
  EXPECT_NE(log.find(" stopped\r\n", started), std::string::npos) << log;
}

TEST_F(MainWindowTest, HolidaysCommandRunsTheCalendarDialog) {
  start();
  command(IDM_BUSINESS_DAYS);
  ASSERT_EQ(dialogs.runs.size(), 1u);
  EXPECT_EQ(dialogs.runs[0].templateId, IDD_BUSINESS_DAYS);
  EXPECT_EQ(dialogs.runs[0].owner, window->getHwnd());
  EXPECT_NE(dialogs.runs[0].param, 0);
}

TEST_F(MainWindowTest, LongJapaneseTextIsCutBetweenCharacters) {
  start();
  std::string subject, name;
  for (int i = 0; i < 25; ++i) subject += "あ";  // 50 bytes
  for (int i = 0; i < 15; ++i) name += "名";     // 30 bytes
  type(form().headerFields[2], subject.c_str());
  type(form().nameField, name.c_str());
  command(IDM_SAVE);
  // The subject keeps at most 49 bytes. Fifty bytes of two-byte characters drop the last whole
  // character to give 48, since 49 would split one, while "x" plus 48 bytes fits at exactly 49.
  EXPECT_EQ(savedSubject(0), subject.substr(0, 48));
  // The name is cut the same way, to 28 bytes, a whole number of characters.
  EXPECT_EQ(std::string(window->store().snapshotSlot(0)->name), name.substr(0, 28));

  type(form().headerFields[2], ("x" + subject).c_str());
  command(IDM_SAVE);
  EXPECT_EQ(savedSubject(0), "x" + subject.substr(0, 48));
}

// With the interval at 0, about 300 ms of pumping must bring no file write, so the scheduler is
// not run over and over.
TEST_F(MainWindowTest, ZeroCheckIntervalDoesNotSpinTheScheduler) {
  start([](SettingsStore& store) { store.profile().checkInterval = 0; });
  const int writes = files.writeCount;
  for (int i = 0; i < 10; ++i) {
    Sleep(30);
    pumpMessages();
  }
  EXPECT_EQ(files.writeCount, writes);
}

// Closes any popup menu from inside its modal loop, noting what it showed.
std::vector<UINT> g_menuIds;
// Runs from a thread timer, which fires inside the popup menu's modal loop. "#32768" is the popup
// menu window class and MN_GETHMENU gives its menu; the ids are recorded only once, before EndMenu
// closes the menu.
void CALLBACK closeMenu(HWND, UINT, UINT_PTR, DWORD) {
  HWND popup = FindWindowA("#32768", nullptr);
  if (popup && g_menuIds.empty()) {
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(menu); ++i) g_menuIds.push_back(GetMenuItemID(menu, i));
  }
  EndMenu();
}

TEST_F(MainWindowTest, TrayRightButtonPopsUpTheTrayMenu) {
  start();
  g_menuIds.clear();
  // Without this timer the right-click's menu would wait for a user and the send would never
  // return. The timer has no window, so its procedure is called directly.
  UINT_PTR timer = SetTimer(nullptr, 0, 100, closeMenu);
  SendMessageA(window->getHwnd(), WM_TRAY_ICON, 1, WM_RBUTTONDOWN);
  KillTimer(nullptr, timer);
  pumpMessages();
  // Separators read back as 0 between the groups.
  EXPECT_EQ(g_menuIds, (std::vector<UINT>{1271, 1272, 0, 1280, 0, 1274, 1240}));
  EXPECT_TRUE(alive());
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowTest, UnreadableSaveFileStopsStartUp) {
  // Unlike the 3000-byte file of another kind above, 100 zero bytes stop start-up with a read
  // error rather than starting a first start.
  files.files[savePath] = std::vector<uint8_t>(100, 0);
  build();
  EXPECT_EQ(window->startUp(GetModuleHandleA(nullptr)), -1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "ファイル読み込み中にエラーが発生しました");
  EXPECT_EQ(boxes.shown[0].type, Boxes::IconError);
}

// A file held by another program at start: ended at once, still held at
// the retry, or let go while the first box is up and tried again.
struct HeldAtStart {
  const char* name;
  std::vector<int> answers;
  int releasedAtBox;  // the box (from 1) during which the file is let go; 0: never
  int result;
};
// Each case scripts the answers in order, with the startUp result expected. Only the last case
// frees the file, during the first box, so its Retry succeeds.
const HeldAtStart kHeldAtStart[] = {
    {"end at once", {Boxes::IdCancel}, 0, -1},
    {"still held at the retry", {Boxes::IdRetry, Boxes::IdCancel}, 0, -1},
    {"let go, then retry", {Boxes::IdRetry}, 1, 0},
};

class MainWindowHeldTest : public MainWindowTest {
 protected:
  // Starts up afresh with the boxes answered as the case says; `release`
  // lets the file go. Every box shown must say `text`, to try again or end.
  void startUpHeld(const HeldAtStart& c, const std::string& text,
                   const std::function<void()>& release) {
    for (int answer : c.answers) boxes.answer(answer);
    // The callback holds the case and release by reference, so it is cleared right after startUp
    // returns, before they go out of scope. boxes.shown already counts the box on screen.
    boxes.whileShown = [&](const ScriptedMessageBoxes::Shown&) {
      if (static_cast<int>(boxes.shown.size()) == c.releasedAtBox) release();
    };
    build();
    EXPECT_EQ(window->startUp(GetModuleHandleA(nullptr)), c.result);
    boxes.whileShown = nullptr;
    // One box per scripted answer: a Retry that still fails shows the same box again.
    ASSERT_EQ(boxes.shown.size(), c.answers.size());
    for (const auto& box : boxes.shown) {
      EXPECT_EQ(box.text, text);
      EXPECT_EQ(box.type, Boxes::RetryCancel | Boxes::IconError);
    }
  }

  void startAfresh() {
    // TearDown then SetUp rebuilds the fixture inside one test; the recorded boxes, queued answers
    // and sends are then emptied so each case starts with none.
    TearDown();
    SetUp();
    boxes.shown.clear();
    boxes.answers.clear();
    sender.calls.clear();
  }
};

// A save file held by another program at start is no first start: a box
// says it cannot be read, with the system's reason, and offers to try again
// or to end; the file is never written over.
TEST_F(MainWindowHeldTest, SaveFileThatCannotBeOpenedIsNoFirstStart) {
  // The box gives the save file's path and, after a blank line, the system's text for the error
  // code passed in.
  const std::string held =
      "保存ファイルを読み込めません。\n" + savePath + "\n\n" + systemErrorText(32);
  for (const HeldAtStart& c : kHeldAtStart) {
    SCOPED_TRACE(c.name);
    startAfresh();
    seedSaveFile();
    const std::vector<uint8_t> before = files.files[savePath];
    files.failOpenForRead = true;
    // Opening for read fails until the release, so a Retry after it reads the file normally.
    startUpHeld(c, held, [&] { files.failOpenForRead = false; });
    // A held file must not be taken for a missing one, so the first-start dialog never runs.
    EXPECT_TRUE(dialogs.runs.empty()) << "no first start";
    EXPECT_EQ(files.files[savePath], before);
    if (c.result == 0) {
      EXPECT_EQ(savedSubject(0), "おはよう");
    }
  }
}

// A journal held by another program at start may hold the mails the last
// exit cut short: a box says it cannot be read, with the system's reason,
// and offers to try again or to end; it is never written over, and once it
// can be read its mails go.
TEST_F(MainWindowHeldTest, JournalThatCannotBeOpenedIsNeitherSkippedNorWrittenOver) {
  const std::string journalPath = Journal::pathBeside(savePath);
  const std::string held =
      "送信記録ファイルを読み込めません。\n" + journalPath + "\n\n" + systemErrorText(32);
  for (const HeldAtStart& c : kHeldAtStart) {
    SCOPED_TRACE(c.name);
    startAfresh();
    seedSaveFile();
    // The last exit cut slot 0's mail of 2000/01/01 short.
    Journal cut;
    JournalEntry entry;
    entry.due.year = 2000;
    entry.due.month = 1;
    entry.due.day = 1;
    cut.run = {entry};
    // The journal holds one entry due 2000/01/01, encoded as the program would read it.
    files.files[journalPath] = cut.encode();
    const std::vector<uint8_t> before = files.files[journalPath];
    // Holding the journal makes it unreadable while leaving its bytes in place.
    files.held.insert(journalPath);
    startUpHeld(c, held, [&] { files.held.clear(); });
    if (c.result == 0) {
      ASSERT_FALSE(sender.calls.empty());
      // Once the journal is readable, the cut mail goes out with the timer reason for its due date
      // at 00:00.
      EXPECT_EQ(sender.calls[0].reason, "send mail timer: 2000/01/01 00:00: i=1,j=0");
    } else {
      EXPECT_EQ(files.files[journalPath], before);
      EXPECT_TRUE(sender.calls.empty());
    }
  }
}

// A file put there while the first start's dialog was open stays as it is.
TEST_F(MainWindowTest, FirstStartNeverReplacesAFileThatAppeared) {
  const std::vector<uint8_t> theirs(2000, 0x11);
  dialogs.answer(1);
  dialogs.onRun = [&](const ScriptedDialogRunner::Run&) {
    std::snprintf(window->profile().mailAddress, 128, "me@example.com");
    // The other file appears while the dialog is open, after start-up found no save file.
    files.files[savePath] = theirs;
  };
  build();
  EXPECT_EQ(window->startUp(GetModuleHandleA(nullptr)), -1);
  EXPECT_EQ(shownTexts(),
            (std::vector<std::string>{"はじめての起動ですね。\n最初に初期設定をしてください。",
                                      "ファイルオープン中にエラーが発生しました"}));
  EXPECT_EQ(files.files[savePath], theirs);
  // No ".new" file is left behind either.
  EXPECT_FALSE(files.exists(savePath + ".new"));
}

}  // namespace
