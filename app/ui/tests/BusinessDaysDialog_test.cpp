// The 休日 dialog under Wine: the real template driven through its messages,
// over a real store on an in-memory save file.

#include "ui/BusinessDaysDialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ActivityLog.h"
#include "platform/SystemClock.h"
#include "res/resource.h"
#include "settings/BusinessDays.h"
#include "settings/MailSetting.h"
#include "settings/SettingsStore.h"
#include "testing/MemoryFileSystem.h"
#include "testing/ScriptedMessageBoxes.h"
#include "ui/Win32DialogRunner.h"
#include "../../../util/tests/win/ModalScript.h"

namespace {

// The name the store saves under, also the key seed and the test reads in files.files.
const char kSaveFile[] = "zendrik.dat";

// Replaces an edit's whole text at once, as if typed.
void setText(HWND dialog, int id, const char* text) { SetDlgItemTextA(dialog, id, text); }

// Sends the BN_CLICKED notification a button sends its dialog, with the control's handle, so it
// also ends the dialog for IDOK and IDCANCEL.
void press(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A check box clicked as the user would.
void click(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }

// An indeterminate box counts as not checked.
bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// Rows in list order, so a test can check the order shown; 128 bytes hold the longest row, a range
// of two dates.
std::vector<std::string> listItems(HWND dialog, int id) {
  std::vector<std::string> items;
  const LRESULT count = SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[128] = "";
    SendDlgItemMessageA(dialog, id, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

// LB_SETCURSEL sends no LBN_SELCHANGE; the delete button pressed next is what acts on the
// selection.
void selectItem(HWND dialog, int id, int index) {
  SendDlgItemMessageA(dialog, id, LB_SETCURSEL, WPARAM(index), 0);
}

// Each test gets its own owner window, in-memory file system, recorded message boxes and a store
// with the default profile and slots.
class BusinessDaysDialogTest : public ::testing::Test {
 protected:
  // A plain STATIC window serves as the dialog's owner; the test stops if it cannot be made.
  void SetUp() override {
    owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    store.setSaveFilePath(kSaveFile);
    store.applyProfileDefaults();
    store.fillDefaultSlots();
  }
  void TearDown() override { DestroyWindow(owner); }

  // Saves the store with `days` as the file's calendar.
  void seed(const BusinessDays& days) {
    // The save must succeed, and the file's bytes are kept so a test can later tell whether the
    // file was rewritten differently.
    store.setBusinessDays(days);
    ASSERT_EQ(store.saveAll(), 0);
    fileBefore = files.files[kSaveFile];
  }

  // The step runs with the dialog open and must end it itself with an IDOK or IDCANCEL press; the
  // checks on ran and forcedClose fail a step that never ran or left the dialog open.
  INT_PTR runDialog(std::function<void(HWND)> step) {
    ModalScript script(IDC_BD_COMPANY_LIST, std::move(step));
    Win32DialogRunner runner;
    const INT_PTR result =
        BusinessDaysDialog::run(runner, GetModuleHandleA(nullptr), owner, store, boxes);
    EXPECT_TRUE(script.ran);
    EXPECT_FALSE(script.forcedClose) << "the dialog did not end by itself";
    return result;
  }

  // The calendar a fresh store reads back from the save file.
  BusinessDays storedCalendar() {
    // A second store over the same files, with its own message boxes so nothing it shows lands in
    // boxes.shown; it proves what was written, not what the first store holds.
    ScriptedMessageBoxes quiet;
    SettingsStore reader(files, quiet, log);
    reader.setSaveFilePath(kSaveFile);
    auto file = reader.openSaveFileForRead();
    EXPECT_NE(file, nullptr);
    if (file) EXPECT_EQ(reader.loadSaveFile(*file), 0);
    return reader.businessDays();
  }

  HWND owner = nullptr;
  MemoryFileSystem files;
  ScriptedMessageBoxes boxes;
  SystemClock clock;
  // Members are made in declaration order, so clock comes before log and files, boxes and log
  // before store.
  ActivityLog log{clock};
  SettingsStore store{files, boxes, log};
  std::vector<uint8_t> fileBefore;
};

TEST_F(BusinessDaysDialogTest, ShowsTheCalendarInUse) {
  // A default calendar: Saturday, Sunday and national holidays checked, year end not, all three
  // lists empty.
  seed(BusinessDays());
  runDialog([](HWND dialog) {
    char caption[32] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "休日");
    EXPECT_TRUE(checked(dialog, IDC_BD_SATURDAY));
    EXPECT_TRUE(checked(dialog, IDC_BD_SUNDAY));
    EXPECT_TRUE(checked(dialog, IDC_BD_NATIONAL));
    EXPECT_FALSE(checked(dialog, IDC_BD_YEAR_END));
    for (int list : {IDC_BD_COMPANY_LIST, IDC_BD_EXTRA_LIST, IDC_BD_NOT_LIST})
      EXPECT_TRUE(listItems(dialog, list).empty()) << list;
    press(dialog, IDCANCEL);
  });

  // Every field but Sunday differs from the default, so each control is seen to follow the file.
  BusinessDays days;
  days.saturday = false;
  days.nationalHolidays = false;
  days.yearEnd = true;
  days.companyHolidays = {{20270811, 20270816}, {20270501, 20270501}};
  days.extraHolidays = {20270506};
  days.notHolidays = {20270923, 20270321};
  seed(days);
  runDialog([](HWND dialog) {
    EXPECT_FALSE(checked(dialog, IDC_BD_SATURDAY));
    EXPECT_TRUE(checked(dialog, IDC_BD_SUNDAY));
    EXPECT_FALSE(checked(dialog, IDC_BD_NATIONAL));
    EXPECT_TRUE(checked(dialog, IDC_BD_YEAR_END));
    // A range shows as from〜to, a one-day range as its single date, and August stays before May as
    // entered.
    EXPECT_EQ(listItems(dialog, IDC_BD_COMPANY_LIST),
              (std::vector<std::string>{"2027/08/11〜2027/08/16", "2027/05/01"}));
    EXPECT_EQ(listItems(dialog, IDC_BD_EXTRA_LIST), std::vector<std::string>{"2027/05/06"});
    // In the order entered, not sorted.
    EXPECT_EQ(listItems(dialog, IDC_BD_NOT_LIST),
              (std::vector<std::string>{"2027/09/23", "2027/03/21"}));
    press(dialog, IDCANCEL);
  });
}

// Edits every part of a seeded calendar, then checks the store, the file read back and the store's
// modified flag agree on the result.
TEST_F(BusinessDaysDialogTest, OkStoresAndSavesWhatWasEdited) {
  BusinessDays days;
  days.companyHolidays = {{20261229, 20270103}};
  days.extraHolidays = {20270506, 20270507};
  seed(days);
  const INT_PTR result = runDialog([](HWND dialog) {
    click(dialog, IDC_BD_SATURDAY);
    click(dialog, IDC_BD_YEAR_END);

    setText(dialog, IDC_BD_COMPANY_FROM, "2027/08/11");
    // A month without its leading zero is accepted and shown padded.
    setText(dialog, IDC_BD_COMPANY_TO, "2027/8/16");
    press(dialog, IDC_BD_COMPANY_ADD);
    // A successful add clears the From edit.
    EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(dialog, IDC_BD_COMPANY_FROM)), 0);
    setText(dialog, IDC_BD_COMPANY_FROM, "20271101");  // no end: one day
    press(dialog, IDC_BD_COMPANY_ADD);
    // Row 0 is the seeded 2026/12/29〜2027/01/03 range, which leaves the two ranges just added.
    selectItem(dialog, IDC_BD_COMPANY_LIST, 0);
    press(dialog, IDC_BD_COMPANY_DELETE);
    EXPECT_EQ(listItems(dialog, IDC_BD_COMPANY_LIST),
              (std::vector<std::string>{"2027/08/11〜2027/08/16", "2027/11/01"}));

    // Row 1 is 2027/05/07, leaving 2027/05/06.
    selectItem(dialog, IDC_BD_EXTRA_LIST, 1);
    press(dialog, IDC_BD_EXTRA_DELETE);
    // Full-width digits and slash parse as the half-width ones do.
    setText(dialog, IDC_BD_NOT_DATE, "２０２７／０９／２３");
    press(dialog, IDC_BD_NOT_ADD);
    // Once only, however often it is added.
    setText(dialog, IDC_BD_NOT_DATE, "2027/9/23");
    press(dialog, IDC_BD_NOT_ADD);
    EXPECT_EQ(listItems(dialog, IDC_BD_NOT_LIST), std::vector<std::string>{"2027/09/23"});
    press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(boxes.shown.empty());

  BusinessDays expected;
  expected.saturday = false;
  expected.yearEnd = true;
  expected.companyHolidays = {{20270811, 20270816}, {20271101, 20271101}};
  expected.extraHolidays = {20270506};
  expected.notHolidays = {20270923};
  EXPECT_TRUE(store.businessDays() == expected);
  EXPECT_TRUE(storedCalendar() == expected);
  // False after OK shows the store was saved as well as changed.
  EXPECT_FALSE(store.modified());
}

TEST_F(BusinessDaysDialogTest, CancelAndAnUnchangedOkLeaveStoreAndFile) {
  BusinessDays days;
  days.companyHolidays = {{20270811, 20270816}};
  seed(days);
  // The same seed serves both rounds, so the OK round also shows that the cancelled round left
  // nothing behind.
  for (int end : {IDCANCEL, IDOK}) {
    const INT_PTR result = runDialog([end](HWND dialog) {
      if (end == IDCANCEL) {
        click(dialog, IDC_BD_SUNDAY);
        selectItem(dialog, IDC_BD_COMPANY_LIST, 0);
        press(dialog, IDC_BD_COMPANY_DELETE);
        setText(dialog, IDC_BD_EXTRA_DATE, "2027/05/06");
        press(dialog, IDC_BD_EXTRA_ADD);
      }
      press(dialog, end);
    });
    EXPECT_EQ(result, end);
    EXPECT_TRUE(store.businessDays() == days) << end;
    // The same bytes as after seed, for a cancel after edits as well as an OK without any.
    EXPECT_EQ(files.files[kSaveFile], fileBefore) << end;
  }
}

// A bad date or range is told, nothing is added, and the dialog stays.
TEST_F(BusinessDaysDialogTest, BadDatesAreRefusedAndTheDialogStaysOpen) {
  seed(BusinessDays());
  struct Case {
    int edit, button, list;
    const char* from;
    const char* to;
    const char* message;
  };
  // From and to fill the company edits; the single-date cases leave to null and touch only their
  // own edit.
  const Case cases[] = {
      {IDC_BD_COMPANY_FROM, IDC_BD_COMPANY_ADD, IDC_BD_COMPANY_LIST, "2027/02/29", "",
       BusinessDaysDialog::BadDate},
      {IDC_BD_COMPANY_FROM, IDC_BD_COMPANY_ADD, IDC_BD_COMPANY_LIST, "", "2027/08/16",
       BusinessDaysDialog::BadDate},
      {IDC_BD_COMPANY_FROM, IDC_BD_COMPANY_ADD, IDC_BD_COMPANY_LIST, "2027/08/11", "2027/13/01",
       BusinessDaysDialog::BadDate},
      {IDC_BD_COMPANY_FROM, IDC_BD_COMPANY_ADD, IDC_BD_COMPANY_LIST, "2027/08/16", "2027/08/11",
       BusinessDaysDialog::BadRange},
      {IDC_BD_EXTRA_DATE, IDC_BD_EXTRA_ADD, IDC_BD_EXTRA_LIST, "2027/04/31", nullptr,
       BusinessDaysDialog::BadDate},
      {IDC_BD_NOT_DATE, IDC_BD_NOT_ADD, IDC_BD_NOT_LIST, "9月23日", nullptr,
       BusinessDaysDialog::BadDate},
  };
  bool stayedOpen = true;
  const INT_PTR result = runDialog([&](HWND dialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.from);
      // Cleared per case so exactly one message is counted for each refusal.
      boxes.shown.clear();
      setText(dialog, c.edit, c.from);
      if (c.to) setText(dialog, IDC_BD_COMPANY_TO, c.to);
      press(dialog, c.button);
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_EQ(boxes.shown[0].text, c.message);
      EXPECT_EQ(boxes.shown[0].owner, dialog);
      EXPECT_TRUE(listItems(dialog, c.list).empty());
      stayedOpen = stayedOpen && IsWindow(dialog) && IsWindowVisible(dialog);
      // Cleared so no leftover text sets off DateNotAdded in the checks that follow.
      setText(dialog, c.edit, "");
      setText(dialog, IDC_BD_COMPANY_TO, "");
    }
    // A date typed but not added keeps OK from closing (Enter presses it).
    for (int edit : {IDC_BD_COMPANY_FROM, IDC_BD_COMPANY_TO, IDC_BD_EXTRA_DATE, IDC_BD_NOT_DATE}) {
      boxes.shown.clear();
      setText(dialog, edit, "2027/08/11");
      press(dialog, IDOK);
      ASSERT_EQ(boxes.shown.size(), 1u) << edit;
      EXPECT_EQ(boxes.shown[0].text, BusinessDaysDialog::DateNotAdded) << edit;
      stayedOpen = stayedOpen && IsWindow(dialog) && IsWindowVisible(dialog);
      setText(dialog, edit, "");
    }
    // All edits are empty now, so this OK closes without a message and the calendar stays the
    // default.
    boxes.shown.clear();
    press(dialog, IDOK);
  });
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(store.businessDays() == BusinessDays());
}

TEST_F(BusinessDaysDialogTest, FailedSaveIsToldAndKeepsTheDialogAndTheOldCalendar) {
  seed(BusinessDays());
  // Every open for writing fails until the flag is cleared, so the first OK cannot save.
  files.failOpenForWrite = true;
  bool stayedOpen = false;
  const INT_PTR result = runDialog([&](HWND dialog) {
    click(dialog, IDC_BD_YEAR_END);
    press(dialog, IDOK);
    stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
    EXPECT_EQ(boxes.shown.size(), 1u);
    // The store keeps the old calendar after the failed save, so it takes the new one only once
    // the file is written.
    EXPECT_FALSE(store.businessDays().yearEnd);
    files.failOpenForWrite = false;
    // With writing allowed again, the same edit is saved and the dialog closes with IDOK.
    press(dialog, IDOK);
  });
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(store.businessDays().yearEnd);
  EXPECT_TRUE(storedCalendar().yearEnd);
}

// parseDate answers 0 for any text it refuses and YYYYMMDD otherwise.
TEST(BusinessDaysDateTest, DatesAsTyped) {
  struct Case {
    const char* text;
    int32_t date;
  };
  const Case cases[] = {
      {"2027/08/11", 20270811},
      {"2027/8/1", 20270801},
      {"2027-8-1", 20270801},
      {"2027.08.01", 20270801},
      {"20270811", 20270811},
      {" 2027/08/11 ", 20270811},
      {"２０２７／０８／１１", 20270811},
      {"2028/02/29", 20280229},
      {"2000/02/29", 20000229},
      {"2100/02/29", 0},
      {"2027/02/29", 0},
      {"2027/00/10", 0},
      {"2027/12/32", 0},
      {"27/08/11", 0},
      {"2027/08", 0},
      {"2027//08", 0},
      {"2027/08/11/1", 0},
      {"2027/008/11", 0},
      {"202708111", 0},
      {"", 0},
      {"x2027/08/11", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BusinessDaysDialog::parseDate(c.text), c.date) << c.text;
  // dateText pads month and day to two digits.
  EXPECT_EQ(BusinessDaysDialog::dateText(20270801), "2027/08/01");
}

}  // namespace
