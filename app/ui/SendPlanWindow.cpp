/*
 * Runs the send-plan window. open() registers the class, sizes the window from the saved size and
 * the owner's monitor, then creates and fills the controls from a SendPlanView built from the
 * settings store, the scheduler's pending retries and the clock. refresh() rebuilds that view and
 * pushes it into the calendar's bold days, the owner-data list and the list box of settings that
 * never send; choose() only refills the list for another day. The buttons change occurrence marks
 * and save them, or ask the scheduler to send early, then refresh and run the changed callback.
 * selecting_ keeps the program's own calendar selections from coming back as user choices.
 */
#include "ui/SendPlanWindow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/ActivityLog.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/WideText.h"
#include "res/resource.h"
#include "schedule/Scheduler.h"
#include "settings/OccurrenceMarks.h"
#include "settings/SettingsStore.h"
#include "ui/WindowLook.h"
#include "ui/WindowText.h"

namespace {

// WS_THICKFRAME and WS_MAXIMIZEBOX make the window resizable, which is why layout() places every
// control from the client size.
const DWORD kStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// SS_NOPREFIX shows an & as typed instead of as an accelerator underline.
const DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX;

// The list's columns, with their widths at 96 DPI before their texts widen them.
const struct {
  const char* title;
  int width;
} kColumns[] = {{"日時", 140}, {"設定", 110}, {"件名", 200}, {"添付", 44}, {"状態", 150}};
// Derived from the array. cellText maps index 4 and any higher index to the state text, so a new
// column also needs its own case there.
const int kColumnCount = sizeof kColumns / sizeof kColumns[0];

// The push buttons under the list, in their Tab order.
const struct {
  // Creation order is the Tab order. IDCANCEL gets BS_DEFPUSHBUTTON, and layout() pins it to the
  // right edge.
  int id;
  const char* text;
} kButtons[] = {{IDC_PLAN_SKIP, "この回を送信しない"},
                {IDC_PLAN_UNDO, "取り消す"},
                {IDC_PLAN_SEND_NOW, "今すぐ送信"},
                {IDCANCEL, "閉じる"}};

// The settings that never send show this many lines before they scroll.
const int kNeverLines = 4;

// Splits a yyyymmdd integer: year is date / 10000, month is the hundreds pair, day is the last two
// digits. The time and weekday fields stay zero.
SYSTEMTIME systemTime(int32_t date) {
  SYSTEMTIME t = {};
  t.wYear = WORD(date / 10000);
  t.wMonth = WORD(date / 100 % 100);
  t.wDay = WORD(date % 100);
  return t;
}

// The inverse of systemTime, giving the same yyyymmdd form as view_->today() and chosenDate_, so
// dates compare in order as plain integers.
int32_t dateOf(const SYSTEMTIME& t) { return t.wYear * 10000 + t.wMonth * 100 + t.wDay; }

// Identifies a send across rebuilds of the view by slot, time index, attempt and due time to the
// minute. Display texts are not compared, so a row found again after a refresh keeps its selection
// even when its texts changed.
bool sameSend(const PlannedSend& a, const PlannedSend& b) {
  return a.slot == b.slot && a.timeIndex == b.timeIndex && a.attempt == b.attempt &&
         a.due.year == b.due.year && a.due.month == b.due.month && a.due.day == b.due.day &&
         a.due.hour == b.due.hour && a.due.minute == b.due.minute;
}

// An ordering key, not elapsed minutes: every month counts as 31 days. The value still rises with
// time, including at a year's end, because month 12 of one year maps below month 1 of the next. It
// is only compared with <=.
int64_t minuteOf(const LocalTime& t) {
  return ((int64_t(t.year) * 12 + t.month) * 31 + t.day) * 1440 + t.hour * 60 + t.minute;
}

}  // namespace

// Only stores its arguments; no window exists until open(). changed may be empty, and each call
// site checks it first.
SendPlanWindow::SendPlanWindow(HINSTANCE instance, HWND owner, SettingsStore& store,
                               Scheduler& scheduler, const Clock& clock, MessageBoxes& boxes,
                               ActivityLog& log, std::function<void()> changed)
    : instance_(instance),
      owner_(owner),
      store_(store),
      scheduler_(scheduler),
      clock_(clock),
      boxes_(boxes),
      log_(log),
      changed_(std::move(changed)) {}

SendPlanWindow::~SendPlanWindow() {
  // Destroying the window runs WM_DESTROY, which remembers the size. WM_NCDESTROY then clears
  // hwnd_.
  if (hwnd_) DestroyWindow(hwnd_);
}

// ---------------------------------------------------------------------------
// Opening

bool SendPlanWindow::open() {
  // An already open window is left as it is and counts as success.
  if (hwnd_) return true;
  const std::wstring className = WideText::fromShiftJis(ClassName);
  WNDCLASSEXW known = {};
  known.cbSize = sizeof known;
  // The class is registered once per instance, so a reopen after closing finds it and skips
  // registration.
  if (!GetClassInfoExW(instance_, className.c_str(), &known)) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &SendPlanWindow::windowProc;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className.c_str();
    if (!RegisterClassExW(&windowClass)) return false;
  }
  // The month calendar and the list view classes must be registered before CreateWindowExW names
  // them.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_DATE_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);

  // The owner's DPI is used first because the window's own monitor is unknown until the window
  // exists.
  dpi_ = WindowLook::windowDpi(owner_);
  const SaveFileExtension::WindowSize& kept = store_.planWindowSize();
  // A saved side of zero or less means no size was saved. A saved size is raised to the minimum,
  // e.g. 500x700 becomes 640x700.
  const bool sized = kept.width > 0 && kept.height > 0;
  const SIZE wanted = {sized ? std::max<int>(kept.width, MinWidth) : DefaultWidth,
                       sized ? std::max<int>(kept.height, MinHeight) : DefaultHeight};
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& area = monitor.rcWork;
  // The size is scaled to the owner's DPI and then clipped to the work area. At 144 DPI the
  // default width 1040 becomes 1560, and a 1366-wide work area cuts that to 1366.
  const int width = std::min<int>(scaled(wanted.cx), area.right - area.left);
  const int height = std::min<int>(scaled(wanted.cy), area.bottom - area.top);

  // view_ and look_ must exist before the window does. The calendar asks for its day states while
  // it is created, and refresh() reads view_ without a null check.
  view_.reset(new SendPlanView(store_, scheduler_.pendingRetries(), clock_.now()));
  look_.reset(new WindowLook(instance_, dpi_));
  // this is passed as the creation parameter. windowProc stores it at WM_NCCREATE and sets hwnd_,
  // which is why hwnd_ is tested next rather than the return value.
  CreateWindowExW(WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, className.c_str(),
                  WideText::fromShiftJis(Title).c_str(), kStyle,
                  area.left + (area.right - area.left - width) / 2,
                  area.top + (area.bottom - area.top - height) / 2, width, height, owner_, nullptr,
                  instance_, this);
  if (!hwnd_) return false;
  // A monitor of another scale than the owner's.
  const int dpi = WindowLook::windowDpi(hwnd_);
  if (dpi != dpi_) {
    dpi_ = dpi;
    look_.reset(new WindowLook(instance_, dpi_));
    // The wanted size is scaled again to the window's own DPI, keeping its position.
    SetWindowPos(hwnd_, nullptr, 0, 0, scaled(wanted.cx), scaled(wanted.cy),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // As it opened, also when the screen was too small for it: closing it
  // unchanged writes nothing.
  RECT opened;
  GetWindowRect(hwnd_, &opened);
  // Stored at 96 DPI so rememberSize compares like with like. A 1560-pixel width at 144 DPI is
  // stored as 1040.
  openedSize_ = {MulDiv(opened.right - opened.left, 96, dpi_),
                 MulDiv(opened.bottom - opened.top, 96, dpi_)};
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(look_->smallIcon()));
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(look_->bigIcon()));
  // Fonts must be set before anything measures text. showToday sets the calendar's today, range
  // and selection before refresh fills the list. The last layout runs once all texts are in.
  createControls();
  applyFonts();
  showToday();
  refresh();
  layout();
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  SetFocus(control(IDC_PLAN_LIST));
  return true;
}

void SendPlanWindow::createControls() {
  // Every control is created at zero size and placed later by layout(); the id travels in the
  // HMENU argument.
  auto child = [this](DWORD exStyle, const wchar_t* className, const char* text, DWORD style,
                      int id) {
    return CreateWindowExW(exStyle, className, WideText::fromShiftJis(text).c_str(), style, 0, 0, 0,
                           0, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_,
                           nullptr);
  };
  // The calendar asks for its bold days while it is created: view_ is there.
  child(0, MONTHCAL_CLASSW, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | MCS_DAYSTATE,
        IDC_PLAN_CALENDAR);
  child(0, L"BUTTON", "次の30日間", kButton, IDC_PLAN_SPAN);
  // Wraps: a day with several days off names them all.
  child(0, L"STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, IDC_PLAN_HEADING);
  // LVS_SINGLESEL keeps at most one selected row, which is what selectedRow() relies on.
  HWND list = child(WS_EX_CLIENTEDGE, WC_LISTVIEWW, "",
                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                        LVS_SHOWSELALWAYS | LVS_OWNERDATA,
                    IDC_PLAN_LIST);
  // Full-row select lets a click on any column select the send.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  for (int i = 0; i < kColumnCount; ++i) {
    std::wstring title = WideText::fromShiftJis(kColumns[i].title);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    // LVCOLUMNW wants a non-const pointer; title lives until the insert message returns.
    column.pszText = &title[0];
    // Starts at the creation DPI's width; fitColumns() may later widen it.
    column.cx = scaled(kColumns[i].width);
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&column));
  }
  child(0, L"STATIC", "送信されない設定", kLabel, IDC_PLAN_NEVER_LABEL);
  // LBS_NOSEL makes the box display-only. LBS_NOINTEGRALHEIGHT keeps the exact height layout()
  // computes. The horizontal scroll bar works only through the extent that fillNeverSending()
  // sets.
  child(WS_EX_CLIENTEDGE, L"LISTBOX", "",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOSEL | LBS_NOINTEGRALHEIGHT,
        IDC_PLAN_NEVER);
  for (const auto& button : kButtons)
    child(0, L"BUTTON", button.text, button.id == IDCANCEL ? kButton | BS_DEFPUSHBUTTON : kButton,
          button.id);
}

void SendPlanWindow::applyFonts() {
  const WPARAM font = reinterpret_cast<WPARAM>(look_->normalFont());
  // Covers every direct child, so controls added in createControls need no list of their own here.
  for (HWND child = GetWindow(hwnd_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    SendMessageW(child, WM_SETFONT, font, TRUE);
}

// Column widths move in proportion to the scale: 140 at 96 DPI becomes 210 at 144. fitColumns()
// then widens any column whose text needs more at the new font.
void SendPlanWindow::applyDpi(int dpi, const RECT* suggested) {
  if (dpi > 0 && dpi != dpi_) {
    HWND list = control(IDC_PLAN_LIST);
    for (int i = 0; i < kColumnCount; ++i) {
      const int width = int(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(i), 0));
      SendMessageW(list, LVM_SETCOLUMNWIDTH, WPARAM(i), MulDiv(width, dpi, dpi_));
    }
    std::unique_ptr<WindowLook> next(new WindowLook(instance_, dpi));
    // dpi_ changes before fitColumns(), so the padding there scales to the new DPI.
    dpi_ = dpi;
    previousLook_ = std::move(look_);
    look_ = std::move(next);
    applyFonts();
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(look_->smallIcon()));
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(look_->bigIcon()));
    fitColumns();
  }
  // The rectangle from WM_DPICHANGED is applied even when the DPI did not change, and layout
  // always follows.
  if (suggested) {
    SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  layout();
}

// MulDiv rounds to nearest: 8 at 120 DPI gives 10.
int SendPlanWindow::scaled(int value) const { return MulDiv(value, dpi_, 96); }

// Measures on one line in the window's normal font, whatever font the control itself has.
int SendPlanWindow::textWidth(HWND control, const char* text) const {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, look_->normalFont());
  SIZE size = {};
  const std::wstring wide = WideText::fromShiftJis(text);
  GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

// Left, the calendar with 次の30日間 under it; right, the heading over the
// list; across the bottom, the settings that never send (when there are
// any) over the buttons, 閉じる on the right.
void SendPlanWindow::layout() {
  // WM_SIZE can arrive during CreateWindowExW, before the controls exist; the list check returns
  // then.
  if (!hwnd_ || !control(IDC_PLAN_LIST)) return;
  RECT client;
  GetClientRect(hwnd_, &client);
  const int margin = scaled(8), gap = scaled(6);
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, look_->normalFont());
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  // Both heights follow the font. A tmHeight of 16 at 96 DPI gives labels 20 and buttons 26.
  const int labelHeight = metrics.tmHeight + scaled(4);
  const int buttonHeight = metrics.tmHeight + scaled(10);

  HWND calendar = control(IDC_PLAN_CALENDAR);
  RECT least = {};
  SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&least));
  // Wide enough for both the month grid and the calendar's today line.
  const int calendarWidth = std::max<int>(least.right - least.left,
                                          int(SendMessageW(calendar, MCM_GETMAXTODAYWIDTH, 0, 0)));
  const int calendarHeight = least.bottom - least.top;

  const int buttonsTop = client.bottom - margin - buttonHeight;
  int x = margin;
  for (const auto& button : kButtons) {
    HWND hwnd = control(button.id);
    // A button is at least 80 scaled pixels wide, otherwise its text plus 24.
    const int width = std::max(scaled(80), textWidth(hwnd, button.text) + scaled(24));
    const int left = button.id == IDCANCEL ? client.right - margin - width : x;
    MoveWindow(hwnd, left, buttonsTop, width, buttonHeight, TRUE);
    // x also advances past 閉じる; as the last button nothing is placed after it.
    x += width + gap;
  }

  // bottom moves upward as rows are placed, and the list gets whatever is left above it.
  int bottom = buttonsTop - gap;
  HWND never = control(IDC_PLAN_NEVER);
  const int lines = int(SendMessageW(never, LB_GETCOUNT, 0, 0));
  ShowWindow(never, lines > 0 ? SW_SHOW : SW_HIDE);
  ShowWindow(control(IDC_PLAN_NEVER_LABEL), lines > 0 ? SW_SHOW : SW_HIDE);
  if (lines > 0) {
    const int width = client.right - 2 * margin;
    const int extent = int(SendMessageW(never, LB_GETHORIZONTALEXTENT, 0, 0));
    const int edges = 2 * GetSystemMetrics(SM_CYEDGE);
    // Shows at most kNeverLines lines, plus room for the scroll bar when the widest line exceeds
    // the inner width. With 15-pixel items, 6 lines and 2-pixel edges: 4 * 15 + 4 = 64, plus the
    // scroll bar height if needed.
    const int height =
        int(SendMessageW(never, LB_GETITEMHEIGHT, 0, 0)) * std::min(lines, kNeverLines) + edges +
        (extent > width - edges ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    MoveWindow(never, margin, bottom - height, width, height, TRUE);
    bottom -= height;
    MoveWindow(control(IDC_PLAN_NEVER_LABEL), margin, bottom - labelHeight, width, labelHeight,
               TRUE);
    bottom -= labelHeight + gap;
  }

  // A label's height above the calendar lines its top up with the list whenever the heading takes
  // one line.
  const int top = margin + labelHeight + gap / 2;
  MoveWindow(calendar, margin, top, calendarWidth, calendarHeight, TRUE);
  MoveWindow(control(IDC_PLAN_SPAN), margin, top + calendarHeight + gap, calendarWidth,
             buttonHeight, TRUE);
  const int right = margin + calendarWidth + margin;
  // The list takes the width right of the calendar, never below zero.
  const int width = std::max(0, int(client.right) - margin - right);
  // As high as the static control's own wrapping makes the text.
  HWND heading = control(IDC_PLAN_HEADING);
  // The heading is read back from the control; text past 255 characters is not measured.
  wchar_t text[256] = L"";
  GetWindowTextW(heading, text, 256);
  RECT wrapped = {0, 0, width, 0};
  dc = GetDC(heading);
  old = SelectObject(dc, look_->normalFont());
  // With the width fixed, DT_CALCRECT returns the wrapped text's height in wrapped.bottom.
  DrawTextW(dc, text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(heading, dc);
  const int headingHeight = std::max<int>(labelHeight, wrapped.bottom + scaled(4));
  MoveWindow(heading, right, margin, width, headingHeight, TRUE);
  const int listTop = margin + headingHeight + gap / 2;
  MoveWindow(control(IDC_PLAN_LIST), right, listTop, width, std::max(0, bottom - listTop), TRUE);
}

// ---------------------------------------------------------------------------
// The plan

void SendPlanWindow::refresh() {
  // Before open() or after the window is gone there is nothing to fill.
  if (!hwnd_) return;
  const int32_t before = view_->today();
  view_.reset(new SendPlanView(store_, scheduler_.pendingRetries(), clock_.now()));
  // On a new day, a chosen date now in the past is dropped to 0 because the calendar's new range
  // no longer allows it, and showToday() moves today and the range.
  if (view_->today() != before) {
    if (chosenDate_ != 0 && chosenDate_ < view_->today()) chosenDate_ = 0;
    showToday();
  }
  showDayStates();
  fillList();
  fillNeverSending();
}

// The calendar's today is the program's clock, and no day before it can be
// chosen; otherwise its month stays where the user put it.
void SendPlanWindow::showToday() {
  HWND calendar = control(IDC_PLAN_CALENDAR);
  const int32_t today = view_->today();
  // Only GDTR_MIN is given, so the second entry is unused and there is no last day.
  SYSTEMTIME range[2] = {systemTime(today), {}};
  // While set, notify() ignores the selection notifications these messages may raise, so choose()
  // is not run twice.
  selecting_ = true;
  SendMessageW(calendar, MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&range[0]));
  SendMessageW(calendar, MCM_SETRANGE, GDTR_MIN, reinterpret_cast<LPARAM>(range));
  // With no day chosen, today is selected but the list shows the days ahead.
  SYSTEMTIME shown = systemTime(chosenDate_ != 0 ? chosenDate_ : today);
  SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&shown));
  selecting_ = false;
}

void SendPlanWindow::refreshIfStale() {
  if (!hwnd_ || !view_) return;
  const LocalTime now = clock_.now();
  const bool newDay = now.year * 10000 + now.month * 100 + now.day != view_->today();
  // Stale when the date changed, or the first listed row's minute has come. A first row at 09:30
  // refreshes once now reaches 09:30. An empty list refreshes only on a new day.
  if (newDay || (!rows_.empty() && minuteOf(rows_.front().send.when) <= minuteOf(now))) refresh();
}

void SendPlanWindow::choose(int32_t date) {
  // Choosing the same date again keeps the list, selection and scroll position.
  if (date == chosenDate_) return;
  chosenDate_ = date;
  fillList();
}

void SendPlanWindow::fillList() {
  HWND list = control(IDC_PLAN_LIST);
  // selected points into the old rows_, so its send is copied before rows_ is replaced.
  const SendPlanView::Row* selected = selectedRow();
  PlannedSend keep;
  const bool keeping = selected != nullptr;
  if (keeping) keep = selected->send;

  // The list holds no texts of its own (LVS_OWNERDATA): it asks for those
  // it shows, so thousands of rows cost nothing to put in.
  rows_ = view_->rows(chosenDate_);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  // Only the count is set; the list asks for texts through LVN_GETDISPINFOW as rows come into
  // view.
  SendMessageW(list, LVM_SETITEMCOUNT, WPARAM(rows_.size()), 0);
  // When no new row matches the kept send, nothing is selected and updateButtons() disables the
  // three send buttons.
  for (size_t i = 0; keeping && i < rows_.size(); ++i) {
    if (!sameSend(rows_[i].send, keep)) continue;
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(i), reinterpret_cast<LPARAM>(&state));
    SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(i), FALSE);
    break;
  }
  fitColumns();
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  // The heading's text changes with the day and with an empty list, and its wrapped height may
  // change too, hence the layout.
  WindowText::set(control(IDC_PLAN_HEADING), view_->heading(chosenDate_, rows_.empty()).c_str());
  layout();
  updateButtons();
}

// Static, and shared by the cell answers and fitColumns(), so a cell is measured as it is shown.
const std::string& SendPlanWindow::cellText(const SendPlanView::Row& row, int column) {
  switch (column) {
    case 0: return row.when;
    case 1: return row.setting;
    case 2: return row.subject;
    case 3: return row.attachments;
    default: return row.state;
  }
}

void SendPlanWindow::answerCellText(NMLVDISPINFOW& request) const {
  LVITEMW& item = request.item;
  // Requests without a text buffer are ignored. Otherwise the cell is cleared first, so an
  // out-of-range row or column shows empty.
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  item.pszText[0] = L'\0';
  if (item.iItem < 0 || size_t(item.iItem) >= rows_.size() || item.iSubItem < 0 ||
      item.iSubItem >= kColumnCount)
    return;
  // Truncates to cchTextMax characters including the terminator.
  lstrcpynW(item.pszText,
            WideText::fromShiftJis(cellText(rows_[size_t(item.iItem)], item.iSubItem)).c_str(),
            item.cchTextMax);
}

// Columns only widen, so a width the user dragged stays unless a text
// needs more. Measured in one device context (LVM_GETSTRINGWIDTH makes one
// per text).
void SendPlanWindow::fitColumns() {
  HWND list = control(IDC_PLAN_LIST);
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  auto width = [dc](const std::string& text) {
    SIZE size = {};
    const std::wstring wide = WideText::fromShiftJis(text);
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
    return int(size.cx);
  };
  const int padding = scaled(20);
  for (int column = 0; column < kColumnCount; ++column) {
    // Starts at the title's width so the header is never clipped.
    int need = width(kColumns[column].title);
    // Names, subjects and states repeat down the list: each measured once.
    std::unordered_set<std::string_view> measured;
    for (const SendPlanView::Row& row : rows_) {
      const std::string& text = cellText(row, column);
      if (measured.insert(text).second) need = std::max(need, width(text));
    }
    // Only widens: a column at 200 needing 180 with padding stays 200.
    if (int(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0)) < need + padding)
      SendMessageW(list, LVM_SETCOLUMNWIDTH, WPARAM(column), need + padding);
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);
}

void SendPlanWindow::fillNeverSending() {
  HWND never = control(IDC_PLAN_NEVER);
  // The old count decides whether the layout must change.
  const int before = int(SendMessageW(never, LB_GETCOUNT, 0, 0));
  SendMessageW(never, WM_SETREDRAW, FALSE, 0);
  SendMessageW(never, LB_RESETCONTENT, 0, 0);
  int widest = 0;
  for (const std::string& line : view_->neverSending()) {
    WindowText::send(never, LB_ADDSTRING, 0, line.c_str());
    widest = std::max(widest, textWidth(never, line.c_str()));
  }
  // The extent makes the horizontal scroll bar appear when a line is wider than the box.
  SendMessageW(never, LB_SETHORIZONTALEXTENT, WPARAM(widest + scaled(8)), 0);
  SendMessageW(never, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(never, nullptr, TRUE);
  // Relayout only when the box appears or disappears, or its visible line count changes. Going
  // from 5 to 7 lines keeps 4 visible and skips it; going from 2 to 3 does not.
  if ((before > 0) != (SendMessageW(never, LB_GETCOUNT, 0, 0) > 0) ||
      std::min(before, kNeverLines) !=
          std::min(int(SendMessageW(never, LB_GETCOUNT, 0, 0)), kNeverLines))
    layout();
}

void SendPlanWindow::showDayStates() {
  HWND calendar = control(IDC_PLAN_CALENDAR);
  SYSTEMTIME range[2] = {};
  // With GMR_DAYSTATE the range includes partly shown months, and the count is the number of
  // months that need a state.
  const int count =
      int(SendMessageW(calendar, MCM_GETMONTHRANGE, GMR_DAYSTATE, reinterpret_cast<LPARAM>(range)));
  if (count <= 0) return;
  NMDAYSTATE request = {};
  request.stStart = range[0];
  request.cDayState = count;
  // Fills dayStates_ the same way as the calendar's own request, then hands the array over.
  answerDayState(request);
  SendMessageW(calendar, MCM_SETDAYSTATE, WPARAM(count),
               reinterpret_cast<LPARAM>(dayStates_.data()));
}

void SendPlanWindow::answerDayState(NMDAYSTATE& request) {
  // One MONTHDAYSTATE per month; a negative count gives none.
  dayStates_.assign(size_t(std::max(0, request.cDayState)), 0);
  int year = request.stStart.wYear, month = request.stStart.wMonth;
  for (MONTHDAYSTATE& state : dayStates_) {
    // Without a view every day stays plain.
    state = view_ ? view_->busyDays(year, month) : 0;
    // Month rollover: a start in month 12 with a count of 3 gives December, then January and
    // February of the next year.
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  // Points into the member vector, which outlives the notification.
  request.prgDayState = dayStates_.data();
}

const SendPlanView::Row* SendPlanWindow::selectedRow() const {
  // Searching from -1 starts at the first row.
  const int index =
      int(SendMessageW(control(IDC_PLAN_LIST), LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  // An index outside rows_ gives no row.
  return index >= 0 && size_t(index) < rows_.size() ? &rows_[size_t(index)] : nullptr;
}

void SendPlanWindow::updateButtons() {
  // Disabling the focused button takes the focus away: note it first.
  HWND focus = GetFocus();
  const SendPlanView::Row* row = selectedRow();
  EnableWindow(control(IDC_PLAN_SKIP), row && SendPlanView::canSkip(row->send));
  EnableWindow(control(IDC_PLAN_UNDO), row && SendPlanView::canUndoSkip(row->send));
  EnableWindow(control(IDC_PLAN_SEND_NOW), row && SendPlanView::canSendEarly(row->send));
  // When the focused button was just disabled, focus goes to the list so the keyboard is not left
  // without a target.
  if (focus && GetParent(focus) == hwnd_ && !IsWindowEnabled(focus))
    SetFocus(control(IDC_PLAN_LIST));
}

// ---------------------------------------------------------------------------
// What the user does to a send

void SendPlanWindow::skipSelected() {
  const SendPlanView::Row* row = selectedRow();
  if (!row || !SendPlanView::canSkip(row->send)) return;
  // Copied because refresh() replaces rows_ and so invalidates row.
  const PlannedSend send = row->send;
  // The marks before the change, for saveMarks() to put back on failure.
  const OccurrenceMarks before = store_.marks();
  OccurrenceMarks marks = before;
  marks.set({send.slot, SendPlanView::markDate(send), SendPlanView::markTime(send),
             OccurrenceMarks::Skipped});
  store_.setMarks(marks);
  // On failure nothing is logged, refreshed or reported to the owner; saveMarks has restored the
  // marks and shown the error.
  if (!saveMarks(before)) return;
  // The setting is written one-based and the mark time as four digits.
  log_.write(6, "skipped by the user: %d %d %04d", send.slot + 1, SendPlanView::markDate(send),
             SendPlanView::markTime(send));
  refresh();
  if (changed_) changed_();
}

void SendPlanWindow::undoSelected() {
  const SendPlanView::Row* row = selectedRow();
  if (!row || !SendPlanView::canUndoSkip(row->send)) return;
  const PlannedSend send = row->send;
  const OccurrenceMarks before = store_.marks();
  OccurrenceMarks marks = before;
  marks.clear(send.slot, SendPlanView::markDate(send), SendPlanView::markTime(send));
  store_.setMarks(marks);
  if (!saveMarks(before)) return;
  log_.write(6, "skip taken back: %d %d %04d", send.slot + 1, SendPlanView::markDate(send),
             SendPlanView::markTime(send));
  refresh();
  if (changed_) changed_();
}

// Asks first, then lets the scheduler send. Either way the plan is rebuilt and the owner told,
// unless the window is gone.
void SendPlanWindow::sendSelectedNow() {
  const SendPlanView::Row* row = selectedRow();
  if (!row || !SendPlanView::canSendEarly(row->send)) return;
  const PlannedSend send = row->send;
  // The window may be destroyed while the box is up; hwnd_ is then null and nothing more is done.
  if (boxes_.show(hwnd_, SendNowQuestion, SettingsStore::Caption,
                  MessageBoxes::YesNo | MessageBoxes::IconQuestion) != MessageBoxes::IdYes ||
      !hwnd_)
    return;
  const char* error = nullptr;
  // A non-zero result is a failure. A missing message still shows the box, with empty text.
  if (scheduler_.sendEarly(send.slot, send.due, &error) != 0) {
    boxes_.show(hwnd_, error ? error : "", SettingsStore::Caption,
                MessageBoxes::Ok | MessageBoxes::IconExclamation);
  }
  // The error box is modal too, so the window is checked again.
  if (!hwnd_) return;
  refresh();
  if (changed_) changed_();
}

bool SendPlanWindow::saveMarks(const OccurrenceMarks& before) {
  const char* error = nullptr;
  // A zero result means saved.
  if (store_.saveProfileQuietly(&error) == 0) return true;
  // Restores the marks in memory so the store agrees with the file.
  store_.setMarks(before);
  boxes_.show(hwnd_, error ? error : "", SettingsStore::Caption,
              MessageBoxes::Ok | MessageBoxes::IconError);
  return false;
}

void SendPlanWindow::rememberSize() {
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  // rcNormalPosition is the restored size, so a window closed maximized saves its normal size. The
  // size is converted back to 96 DPI.
  if (!GetWindowPlacement(hwnd_, &placement)) return;
  const RECT& normal = placement.rcNormalPosition;
  const SIZE size = {MulDiv(normal.right - normal.left, 96, dpi_),
                     MulDiv(normal.bottom - normal.top, 96, dpi_)};
  // Unchanged from the opened size, so closing without resizing writes nothing.
  if (size.cx == openedSize_.cx && size.cy == openedSize_.cy) return;
  store_.setPlanWindowSize({int32_t(size.cx), int32_t(size.cy)});
  const char* error = nullptr;
  // A size is not worth a box: the next close tries again.
  if (store_.saveProfileQuietly(&error) != 0)
    log_.write(1, "plan window size not saved: %s", error ? error : "");
}

// ---------------------------------------------------------------------------
// Messages

bool SendPlanWindow::handleDialogMessage(MSG& message) {
  // Messages of other windows go back to the caller's own handling.
  if (!hwnd_ || (message.hwnd != hwnd_ && !IsChild(hwnd_, message.hwnd))) return false;
  // Arrow keys in the calendar are taken before IsDialogMessageW can use them to move the focus.
  if (message.message == WM_KEYDOWN && message.hwnd == control(IDC_PLAN_CALENDAR) &&
      stepDay(message.wParam))
    return true;
  return IsDialogMessageW(hwnd_, &message) != FALSE;
}

// Wine's calendar takes no keys: the arrows step the day here, as
// Windows' calendar steps them, a day sideways and a week up or down.
bool SendPlanWindow::stepDay(WPARAM key) {
  int days = 0;
  switch (key) {
    case VK_LEFT: days = -1; break;
    case VK_RIGHT: days = 1; break;
    case VK_UP: days = -7; break;
    case VK_DOWN: days = 7; break;
    default: return false;
  }
  HWND calendar = control(IDC_PLAN_CALENDAR);
  SYSTEMTIME day = {};
  SendMessageW(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&day));
  FILETIME file = {};
  // A date that cannot be converted still consumes the key.
  if (!SystemTimeToFileTime(&day, &file)) return true;
  ULARGE_INTEGER at = {};
  at.LowPart = file.dwLowDateTime;
  at.HighPart = file.dwHighDateTime;
  // The product is 64-bit; a negative step wraps the unsigned sum, which subtracts as intended.
  // One day back subtracts 864000000000.
  at.QuadPart += days * 864000000000LL;  // 100 ns units in a day
  file.dwLowDateTime = at.LowPart;
  file.dwHighDateTime = at.HighPart;
  // A step before today is refused but consumed: with today selected, Left changes nothing.
  if (!FileTimeToSystemTime(&file, &day) || dateOf(day) < view_->today()) return true;
  // The notification is suppressed so that choose() runs once, from here.
  selecting_ = true;
  SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&day));
  selecting_ = false;
  choose(dateOf(day));
  return true;
}

LRESULT CALLBACK SendPlanWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // hwnd_ is set at WM_NCCREATE so it is valid for every later message, including those sent
  // during CreateWindowExW.
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<SendPlanWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<SendPlanWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages before WM_NCCREATE, such as WM_GETMINMAXINFO, get default handling.
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // WM_NCDESTROY is the window's last message. Clearing hwnd_ makes isOpen() false, lets open()
    // create the window anew and makes the destructor skip DestroyWindow.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return self->handle(message, wParam, lParam);
}

LRESULT SendPlanWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Esc through IsDialogMessageW arrives as IDCANCEL with notification code 0, which equals
      // BN_CLICKED, so it closes the window.
      if (HIWORD(wParam) == BN_CLICKED) command(LOWORD(wParam));
      return 0;
    case WM_NOTIFY: return notify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_NOTIFYFORMAT: return NFR_UNICODE;  // cells are answered wide
    case DM_GETDEFID: {
      // Enter presses the button that has the focus, else 閉じる.
      HWND focus = GetFocus();
      wchar_t name[16] = L"";
      if (focus && GetParent(focus) == hwnd_) GetClassNameW(focus, name, 16);
      // Only a focused Button child counts. With the list or calendar focused, Enter closes the
      // window.
      const int id = lstrcmpiW(name, L"Button") == 0 ? GetDlgCtrlID(focus) : IDCANCEL;
      return MAKELRESULT(id, DC_HASDEFID);
    }
    case WM_SIZE: layout(); return 0;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // The minimum follows the current DPI.
      info->ptMinTrackSize.x = scaled(MinWidth);
      info->ptMinTrackSize.y = scaled(MinHeight);
      return 0;
    }
    case WM_DPICHANGED: applyDpi(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam)); return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Only a child of this window is remembered.
        if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
        return 0;
      }
      // Back where it was, as a dialog does.
      SetFocus(lastFocus_ && IsChild(hwnd_, lastFocus_) ? lastFocus_ : control(IDC_PLAN_LIST));
      return 0;
    // Closing from the caption and 閉じる both destroy the window; nothing is kept hidden.
    case WM_CLOSE: DestroyWindow(hwnd_); return 0;
    // Runs while the window still exists, so its placement can be read.
    case WM_DESTROY: rememberSize(); return 0;
    default: return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

LRESULT SendPlanWindow::notify(const NMHDR& header) {
  if (header.idFrom == IDC_PLAN_CALENDAR) {
    switch (header.code) {
      case MCN_GETDAYSTATE:
        // The calendar expects prgDayState to be filled in the notification it sent.
        answerDayState(*reinterpret_cast<NMDAYSTATE*>(const_cast<NMHDR*>(&header)));
        return 0;
      case MCN_SELECT:
      case MCN_SELCHANGE:
        // stSelStart is the selected day. Selections the program set itself are filtered out by
        // selecting_.
        if (!selecting_) choose(dateOf(reinterpret_cast<const NMSELCHANGE&>(header).stSelStart));
        return 0;
      default: return 0;
    }
  }
  // Notifications of other controls are ignored.
  if (header.idFrom != IDC_PLAN_LIST) return 0;
  switch (header.code) {
    case LVN_GETDISPINFOW:
      answerCellText(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
      return 0;
    case LVN_ITEMCHANGED:
      // Of an owner-data list: iItem -1 for all rows at once.
      if (reinterpret_cast<const NMLISTVIEW&>(header).uChanged & LVIF_STATE) updateButtons();
      return 0;
    default: return 0;
  }
}

void SendPlanWindow::command(int id) {
  switch (id) {
    // 0 lists the days ahead; the calendar keeps its selection.
    case IDC_PLAN_SPAN: choose(0); return;
    case IDC_PLAN_SKIP: skipSelected(); return;
    case IDC_PLAN_UNDO: undoSelected(); return;
    case IDC_PLAN_SEND_NOW: sendSelectedNow(); return;
    case IDCANCEL: DestroyWindow(hwnd_); return;
    default: return;
  }
}
