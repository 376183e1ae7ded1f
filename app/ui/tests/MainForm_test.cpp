// The main window's form under Wine: Tab chain, selector, number fields,
// layout on resizing, and a screenshot of the filled form.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "res/resource.h"
#include "MainWindowFixture.h"
#include "PngFile.h"

namespace {

// Converts a control's window rectangle from screen coordinates into the client coordinates of
// window: MapWindowPoints treats the RECT as its two corner POINTs (count 2), so positions can be
// compared before and after a resize, with the top-left of the client area as 0,0.
RECT rectIn(HWND window, QorWindow* control) {
  RECT rect;
  GetWindowRect(control->getHwnd(), &rect);
  MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Right minus left: a rectangle from 5 to 80 is 75 wide.
int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

// Adds nothing to the fixture; every test below calls build() or start() before it reads form() or
// window.
class MainFormTest : public MainWindowFixture {};

TEST_F(MainFormTest, TabWalksEveryControlAndWraps) {
  build();
  // The window is restored and asserted visible, so that a focus failure below is not just a
  // hidden window.
  command(IDM_RESTORE);
  ASSERT_TRUE(visible());

  // Tab from SUBMIT reaches enableBox; Shift+Tab from enableBox goes back.
  SetFocus(form().submitButton->getHwnd());
  // WM_CHAR with VK_TAB, whose value equals the tab character, goes straight to the focused
  // control; focus moves only if the control's own handling of that character moves it.
  SendMessageA(form().submitButton->getHwnd(), WM_CHAR, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), form().enableBox->getHwnd());

  BYTE keys[256];
  GetKeyboardState(keys);
  // Setting the high bit (0x80) of VK_SHIFT in the thread's keyboard state makes GetKeyState
  // report Shift as held, so this tab counts as Shift+Tab.
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(form().enableBox->getHwnd(), WM_CHAR, VK_TAB, 0);
  // Shift is released again, or every later tab in this test would go backwards.
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(GetFocus(), form().submitButton->getHwnd());

  // Forward through the whole ring: every control once, in order, then back.
  SetFocus(form().enableBox->getHwnd());
  // Focus starts at enableBox, and step i expects focusChainAt(i % kFocusChainLength); the last
  // step, i equal to the length, maps to index 0, so the ring must wrap back to enableBox.
  for (int i = 1; i <= MainForm::kFocusChainLength; ++i) {
    SendMessageA(GetFocus(), WM_CHAR, VK_TAB, 0);
    QorWindow* expected = form().focusChainAt(i % MainForm::kFocusChainLength);
    ASSERT_EQ(GetFocus(), expected->getHwnd()) << "step " << i;
  }
  // Spot checks pin the order; the gaps give twelve positions from monthBoxes[0] (16) to
  // weekBoxes[0] (28), seven to dayBoxes[0] (35) and thirty-one to lastDayBox (66).
  EXPECT_EQ(form().focusChainAt(11), form().execSendCombo);
  EXPECT_EQ(form().focusChainAt(13), form().holidayCombo);
  EXPECT_EQ(form().focusChainAt(14), form().everyWeeksCombo);
  EXPECT_EQ(form().focusChainAt(15), form().lateLimitField);
  EXPECT_EQ(form().focusChainAt(16), form().monthBoxes[0]);
  EXPECT_EQ(form().focusChainAt(28), form().weekBoxes[0]);
  EXPECT_EQ(form().focusChainAt(35), form().dayBoxes[0]);
  EXPECT_EQ(form().focusChainAt(66), form().lastDayBox);
  EXPECT_EQ(form().focusChainAt(69), form().bccField);
  EXPECT_EQ(form().focusChainAt(70), form().headerFields[2]);
  EXPECT_EQ(form().focusChainAt(71), form().bodyArea);
  EXPECT_EQ(form().focusChainAt(72), form().attachmentList);
  EXPECT_EQ(form().focusChainAt(74), form().removeAttachmentButton);
  EXPECT_EQ(form().focusChainAt(75), form().okButton);
  // Both of the window's neighbours in the component chain are enableBox.
  EXPECT_EQ(window->getNextComponent(), form().enableBox);
  EXPECT_EQ(window->getPrevComponent(), form().enableBox);
}

TEST_F(MainFormTest, SelectorAndChoicesBeforeAnythingIsLoaded) {
  build();
  // Only build() has run, so these are the choices before any setting is loaded: twenty entries
  // numbered from "1." at index 0 to "20." at index 19.
  ASSERT_EQ(SendMessageA(form().nameCombo->getHwnd(), CB_GETCOUNT, 0, 0), 20);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(comboItem(form().nameCombo, i), std::to_string(i + 1) + ".");
  }
  EXPECT_EQ(selected(form().nameCombo), 0);
  EXPECT_EQ(comboItem(form().execSendCombo, 1), "未送信分を送付する");
  EXPECT_EQ(comboItem(form().operationCombo, 2), "XOR (排他的論理和)");
  EXPECT_EQ(selected(form().execSendCombo), 0);
  EXPECT_EQ(selected(form().operationCombo), 0);
  // The window is built but not yet shown.
  EXPECT_FALSE(visible());
  EXPECT_EQ(text(window.get()), "Zendrik ver.1.03");
}

TEST_F(MainFormTest, NumberFieldsTakeDigitsOnlyUpToTheirLimit) {
  build();
  struct Case {
    QorTextField* field;
    int id;
    const char* expected;
  };
  // Each field's dialog id is checked too: 1211 to 1213 for the start date, 1215 to 1217 for the
  // end date, 1220 and 1221 for the send time.
  const Case cases[] = {
      {form().startDateFields[0], 1211, "1234"}, {form().startDateFields[1], 1212, "12"},
      {form().startDateFields[2], 1213, "12"},   {form().endDateFields[0], 1215, "1234"},
      {form().endDateFields[1], 1216, "12"},     {form().endDateFields[2], 1217, "12"},
      {form().sendTimeFields[0], 1220, "12"},    {form().sendTimeFields[1], 1221, "12"},
  };
  for (const Case& c : cases) {
    HWND edit = c.field->getHwnd();
    EXPECT_EQ(GetDlgCtrlID(edit), c.id);
    EXPECT_NE(GetWindowLongA(edit, GWL_STYLE) & ES_NUMBER, 0) << c.id;
    // The keys arrive one at a time as "1a2-3 45"; ES_NUMBER drops the letter, the minus and the
    // space, leaving 1, 2, 3, 4, 5, and the field's limit cuts that to "1234" for a year and "12"
    // for a two-digit field.
    for (const char* key = "1a2-3 45"; *key; ++key) SendMessageA(edit, WM_CHAR, *key, 0);
    EXPECT_EQ(text(c.field), c.expected) << c.id;
  }
  // EM_GETLIMITTEXT returns each text field's limit; the name field also has no ES_NUMBER style,
  // so it takes any character.
  EXPECT_EQ(SendMessageA(form().nameField->getHwnd(), EM_GETLIMITTEXT, 0, 0), 29);
  EXPECT_EQ(SendMessageA(form().headerFields[0]->getHwnd(), EM_GETLIMITTEXT, 0, 0), 127);
  EXPECT_EQ(SendMessageA(form().headerFields[1]->getHwnd(), EM_GETLIMITTEXT, 0, 0), 127);
  EXPECT_EQ(SendMessageA(form().headerFields[2]->getHwnd(), EM_GETLIMITTEXT, 0, 0), 49);
  EXPECT_EQ(SendMessageA(form().bccField->getHwnd(), EM_GETLIMITTEXT, 0, 0), 255);
  EXPECT_EQ(SendMessageA(form().bodyArea->getHwnd(), EM_GETLIMITTEXT, 0, 0), 1024);
  EXPECT_EQ(GetWindowLongA(form().nameField->getHwnd(), GWL_STYLE) & ES_NUMBER, 0);
}

TEST_F(MainFormTest, ResizingChangesWidthsAndOnlyTheBodyHeight) {
  build();
  HWND hwnd = window->getHwnd();
  RECT outer;
  GetWindowRect(hwnd, &outer);
  // Outer size before the resize, frame included.
  EXPECT_EQ(width(outer), 500);
  EXPECT_EQ(height(outer), 720);

  QorWindow* pieces[] = {form().topPanel,    form().headPanel, form().bodyArea,
                         form().bottomPanel, form().okButton,  form().attachPanel};
  RECT before[6], after[6];
  for (int i = 0; i < 6; ++i) before[i] = rectIn(hwnd, pieces[i]);
  // The window grows from 500×720 to 640×880, 140 wider and 160 taller; SWP_NOMOVE and
  // SWP_NOZORDER keep its position and stacking.
  SetWindowPos(hwnd, nullptr, 0, 0, 640, 880, SWP_NOMOVE | SWP_NOZORDER);
  // Messages are pumped so the layout has run before the controls are measured again.
  pumpMessages();
  for (int i = 0; i < 6; ++i) after[i] = rectIn(hwnd, pieces[i]);

  EXPECT_EQ(height(before[0]), 391);               // grid 221 and check boxes 41 + 42 + 87, no gap
  EXPECT_EQ(height(before[1]), 74);                // four rows
  EXPECT_EQ(height(before[3]), 30);                // buttons 20 and margins 5 + 5
  EXPECT_EQ(height(before[5]), 52);                // the files' list under the body
  EXPECT_EQ(before[5].top, before[2].bottom + 5);  // the border layout's gap
  EXPECT_EQ(before[0].top, 5);
  EXPECT_EQ(before[0].left, 5);
  // Indexes 0, 1, 3 and 5 are the top, head, bottom and attachment panels: each keeps its height
  // and takes the whole 140 of extra width.
  for (int i : {0, 1, 3, 5}) {
    EXPECT_EQ(height(after[i]), height(before[i])) << i;
    EXPECT_EQ(width(after[i]), width(before[i]) + 140) << i;
  }
  // All 160 of extra height goes to the body, which pushes the bottom panel down by the same 160.
  EXPECT_EQ(height(after[2]), height(before[2]) + 160);
  EXPECT_EQ(width(after[2]), width(before[2]) + 140);
  EXPECT_EQ(after[3].top, before[3].top + 160);
  EXPECT_GT(height(before[2]), 0);
  // The buttons stay right-aligned, 10 pixels in from the right margin.
  EXPECT_EQ(after[4].left, before[4].left + 140);
  // The OK button keeps its 75-pixel width; only its position moves.
  EXPECT_EQ(width(after[4]), 75);

  // Smaller than the minimum track size is refused.
  MINMAXINFO info = {};
  // The message is sent with a zeroed MINMAXINFO, so the 375×660 minimum comes from the window's
  // own handler.
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 375);
  EXPECT_EQ(info.ptMinTrackSize.y, 660);
}

// Each of the rules' controls changed by itself: the form counts as changed
// and the save holds the change, the other rules as they were.
TEST_F(MainFormTest, EachRuleControlChangedIsStored) {
  // change is applied to a freshly started form; the saved dayMask must be the seeded 0x5 OR'd
  // with lastDayBit, and the other three rule fields must match exactly.
  struct Case {
    const char* what;
    std::function<void(MainFormTest&)> change;
    uint32_t lastDayBit;
    int32_t holidayRule, everyWeeks, lateLimitMinutes;
  };
  // Takes a pointer to a MainForm combo member and an index and returns a change that sets that
  // combo's selection with CB_SETCURSEL.
  auto pick = [](QorComboBox* MainForm::*combo, int index) {
    return [combo, index](MainFormTest& t) {
      SendMessageA((t.form().*combo)->getHwnd(), CB_SETCURSEL, index, 0);
    };
  };
  // Returns a change that types value into lateLimitField; the saved limit is in minutes, so "3"
  // is 180 and "999" is 59940.
  auto hours = [](const char* value) {
    return [value](MainFormTest& t) { t.type(t.form().lateLimitField, value); };
  };
  const Case cases[] = {
      {"末日", [](MainFormTest& t) { t.click(t.form().lastDayBox); }, MailSetting::LastDayOfMonth,
       0, 0, 0},
      {"送信しない", pick(&MainForm::holidayCombo, 1), 0, MailSetting::HolidaySkip, 0, 0},
      {"前の営業日", pick(&MainForm::holidayCombo, 2), 0, MailSetting::HolidayPrevious, 0, 0},
      {"次の営業日", pick(&MainForm::holidayCombo, 3), 0, MailSetting::HolidayNext, 0, 0},
      {"2 週ごと", pick(&MainForm::everyWeeksCombo, 1), 0, 0, 2, 0},
      {"8 週ごと", pick(&MainForm::everyWeeksCombo, 7), 0, 0, 8, 0},
      {"3 時間", hours("3"), 0, 0, 0, 180},
      {"999 時間", hours("999"), 0, 0, 0, 999 * 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts fresh: the window is destroyed, its remaining messages pumped and the
    // "pxclass" window class unregistered before the next start().
    window.reset();
    pumpMessages();
    UnregisterClassA("pxclass", GetModuleHandleA(nullptr));
    // Only bits 0 and 2 are seeded, so any other bit in the saved mask came from the change.
    start([](SettingsStore& store) { store.slot(0)->dayMask = 0x00000005; });
    c.change(*this);

    // The restore question appearing shows that the form counts as changed; answering No keeps the
    // edits on screen so that IDM_SAVE stores them.
    boxes.answer(MessageBoxes::IdNo);
    command(IDM_RESTORE_SAVED);
    EXPECT_EQ(shownTexts(),
              std::vector<std::string>{"変更を破棄して、保存データを読み込みますか？"});
    command(IDM_SAVE);
    const MailSetting* saved = window->store().snapshotSlot(0);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->dayMask, 0x00000005u | c.lastDayBit);
    EXPECT_EQ(saved->holidayRule, c.holidayRule);
    EXPECT_EQ(saved->everyWeeks, c.everyWeeks);
    EXPECT_EQ(saved->lateLimitMinutes, c.lateLimitMinutes);
  }
}

// A saved record's rules in the controls; one the controls show only
// approximately is not changed by being shown, and is enabled with the rest.
TEST_F(MainFormTest, StoredRulesAreShownAndShowingChangesNothing) {
  struct Case {
    const char* what;
    uint32_t dayMask;
    int32_t holidayRule, everyWeeks, lateLimitMinutes;
    bool lastDay;
    int ruleIndex, weeksIndex;
    const char* hours;
  };
  // Worked cases: 0x80000001 has bit 31 (last day) and bit 0 (first day box) set; 90 minutes shows
  // "2" hours, rounded up; rule 7 shows index 0, twelve weeks the last index 7, and 120000 minutes
  // (2000 hours) shows "999".
  const Case cases[] = {
      {"all set", 0x80000001u, MailSetting::HolidayPrevious, 3, 120, true, 2, 2, "2"},
      {"from an earlier file", 0x00000001u, 0, 0, 0, false, 0, 0, "0"},
      {"every week as 1", 0, MailSetting::HolidayNext, 1, 0, false, 3, 0, "0"},
      {"limit between hours rounds up", 0, 0, 0, 90, false, 0, 0, "2"},
      {"out of range as the scheduler reads it", 0, 7, 12, 60 * 2000, false, 0, 7, "999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.reset();
    pumpMessages();
    UnregisterClassA("pxclass", GetModuleHandleA(nullptr));
    start([&c](SettingsStore& store) {
      MailSetting* s = store.slot(0);
      s->dayMask = c.dayMask;
      s->holidayRule = c.holidayRule;
      s->everyWeeks = c.everyWeeks;
      s->lateLimitMinutes = c.lateLimitMinutes;
    });
    EXPECT_EQ(form().lastDayBox->getState() != 0, c.lastDay);
    EXPECT_EQ(form().dayBoxes[0]->getState() != 0, (c.dayMask & 1u) != 0);
    EXPECT_EQ(selected(form().holidayCombo), c.ruleIndex);
    EXPECT_EQ(selected(form().everyWeeksCombo), c.weeksIndex);
    EXPECT_EQ(text(form().lateLimitField), c.hours);

    // Restoring right after the record is shown asks nothing and leaves the store unmodified, so
    // putting rounded or clamped values into the controls did not count as an edit.
    command(IDM_RESTORE_SAVED);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(window->store().modified());
  }

  // The last case's record is still loaded; one click on enableBox leaves all four rule controls
  // disabled.
  click(form().enableBox);
  for (QorWindow* control : std::initializer_list<QorWindow*>{
           form().lastDayBox, form().holidayCombo, form().everyWeeksCombo, form().lateLimitField}) {
    EXPECT_FALSE(IsWindowEnabled(control->getHwnd())) << GetDlgCtrlID(control->getHwnd());
  }
}

TEST_F(MainFormTest, RuleChoicesAndTheLimitField) {
  build();
  const std::vector<std::string> rules = {"送信する", "送信しない", "前の営業日に送信",
                                          "次の営業日に送信"};
  ASSERT_EQ(SendMessageA(form().holidayCombo->getHwnd(), CB_GETCOUNT, 0, 0), 4);
  // Each of the four holiday rules is checked by text at its index.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(comboItem(form().holidayCombo, i), rules[size_t(i)]);
  ASSERT_EQ(SendMessageA(form().everyWeeksCombo->getHwnd(), CB_GETCOUNT, 0, 0), 8);
  EXPECT_EQ(comboItem(form().everyWeeksCombo, 0), "毎週");
  // Index 0 is "毎週"; index i shows i + 1 weeks, so index 7 reads "8 週ごと".
  for (int i = 1; i < 8; ++i)
    EXPECT_EQ(comboItem(form().everyWeeksCombo, i), std::to_string(i + 1) + " 週ごと");
  EXPECT_EQ(text(form().lastDayBox), "末日");
  EXPECT_EQ(GetDlgCtrlID(form().lastDayBox->getHwnd()), IDC_LAST_DAY);
  // dayBoxes[30] is the 31st day box; the last-day box must share its parent.
  EXPECT_EQ(GetParent(form().lastDayBox->getHwnd()), GetParent(form().dayBoxes[30]->getHwnd()));

  HWND edit = form().lateLimitField->getHwnd();
  EXPECT_NE(GetWindowLongA(edit, GWL_STYLE) & ES_NUMBER, 0);
  // The field is emptied first so that only the typed keys count: "1a2-3 45" leaves "123", the
  // letters and signs dropped and three digits the limit.
  type(form().lateLimitField, "");
  for (const char* key = "1a2-3 45"; *key; ++key) SendMessageA(edit, WM_CHAR, *key, 0);
  EXPECT_EQ(text(form().lateLimitField), "123");
}

TEST_F(MainFormTest, ScreenshotOfTheFilledForm) {
  start([](SettingsStore& store) {
    store.slot(0)->dayMask = 0x40000001;
    store.slot(0)->operation = MailSetting::Xor;
    store.slot(0)->flags |= MailSetting::SendUnsent;
    store.setSlot(2, validSetting("月末の報告", "今月の報告書"));
  });
  command(IDM_RESTORE);
  HWND hwnd = window->getHwnd();
  // RDW_UPDATENOW paints at once; the ten rounds of pumping with 50 ms sleeps, about half a
  // second, let late paints finish before the screen is read.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (int i = 0; i < 10; ++i) {
    pumpMessages();
    Sleep(50);
  }
  EXPECT_EQ(text(form().nameField), "朝の連絡");
  EXPECT_EQ(text(form().headerFields[2]), "おはよう");

  RECT rect;
  GetWindowRect(hwnd, &rect);
  const int w = width(rect), h = height(rect);
  // The capture copies from the screen's DC at the window's rectangle, so it shows whatever is on
  // screen there.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so row 0 is the top row, the order the PNG rows are
  // written in.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, rect.left, rect.top, SRCCOPY);
  // GdiFlush completes the queued BitBlt before the DIB's bits are read directly.
  GdiFlush();

  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  const uint8_t* bgra = static_cast<const uint8_t*>(bits);
  size_t colours = 0;
  uint32_t first = 0;
  // Each 32-bit pixel is stored as blue, green, red, unused; bytes 2, 1 and 0 give RGB. colours
  // counts pixels that differ from the first one (alpha masked off), not distinct colours.
  for (int i = 0; i < w * h; ++i) {
    rgb[i * 3] = bgra[i * 4 + 2];
    rgb[i * 3 + 1] = bgra[i * 4 + 1];
    rgb[i * 3 + 2] = bgra[i * 4];
    uint32_t pixel = reinterpret_cast<const uint32_t*>(bits)[i] & 0xFFFFFF;
    if (i == 0) first = pixel;
    if (pixel != first) ++colours;
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  const char* build = std::getenv("ZENDRIK_BUILD");
  // The PNG goes into the directory named by ZENDRIK_BUILD, or the current directory when that is
  // unset.
  std::string path = (build ? std::string(build) : std::string(".")) + "/mainwindow-form.png";
  EXPECT_TRUE(pngfile::write(windowsPath(path), w, h, rgb)) << path;
  // More than one pixel in twenty must differ from the first: for 500×720 that is over 18000
  // pixels.
  EXPECT_GT(colours, size_t(w) * h / 20) << "the capture looks blank";
}

}  // namespace
