#pragma once
// The 送信予定 window of the tools and tray menus: a month calendar whose
// bold days have a send that goes, the sends of the day chosen (or of the
// days ahead while none is) in a list with the names of the day's days off
// above it, the settings that never send below, and buttons to skip a
// send, take the skip back or send it now. Modeless and owned by the main
// window; the user's size is kept in the save file. Enter presses the
// focused button, else 閉じる; Esc closes.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>

#include "schedule/SendPlanView.h"

class ActivityLog;
class Clock;
class MessageBoxes;
class OccurrenceMarks;
class Scheduler;
class SettingsStore;
class WindowLook;

class SendPlanWindow {
 public:
  static constexpr const char* ClassName = "ZendrikSendPlan";
  static constexpr const char* Title = "送信予定";
  static constexpr const char* SendNowQuestion = "この回を今すぐ送信しますか？";
  // Outer size at 96 DPI until the user sizes it, and the least it takes.
  static const int DefaultWidth = 1040;
  static const int DefaultHeight = 560;
  static const int MinWidth = 640;
  static const int MinHeight = 420;

  // `changed` runs after the user skipped, took back or sent a send, so
  // that the main window's tip and wake-up follow.
  SendPlanWindow(HINSTANCE instance, HWND owner, SettingsStore& store, Scheduler& scheduler,
                 const Clock& clock, MessageBoxes& boxes, ActivityLog& log,
                 std::function<void()> changed);
  // Closes the window when it is open.
  ~SendPlanWindow();
  SendPlanWindow(const SendPlanWindow&) = delete;
  SendPlanWindow& operator=(const SendPlanWindow&) = delete;

  // Creates and shows the window with no day chosen; false when it could
  // not be created. Once only.
  bool open();
  bool isOpen() const { return hwnd_ != nullptr; }
  HWND hwnd() const { return hwnd_; }

  // Works the plan out again from the saved settings, the pending retries
  // and the clock; the day chosen and the send selected stay.
  void refresh();
  // After a scheduler run: refreshes once the first send listed or the day
  // it was worked out on has passed.
  void refreshIfStale();
  // Tab, Enter and Esc for a modeless window; true when `message` was the
  // window's and is handled.
  bool handleDialogMessage(MSG& message);

  // The day whose sends are listed (yyyymmdd), 0 while none is chosen.
  int32_t chosenDate() const { return chosenDate_; }
  HWND control(int id) const { return GetDlgItem(hwnd_, id); }

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT notify(const NMHDR& header);
  void command(int id);

  void createControls();
  void applyFonts();
  // The window moved to a monitor of another scale: new fonts, the
  // columns in proportion, then the system's rectangle.
  void applyDpi(int dpi, const RECT* suggested);
  void layout();
  int scaled(int value) const;
  int textWidth(HWND control, const char* text) const;

  void showToday();
  // An arrow key in the calendar; false for any other key.
  bool stepDay(WPARAM key);
  void choose(int32_t date);
  void fillList();
  void fillNeverSending();
  void fitColumns();
  static const std::string& cellText(const SendPlanView::Row& row, int column);
  void answerCellText(NMLVDISPINFOW& request) const;
  void showDayStates();
  void answerDayState(NMDAYSTATE& request);
  void updateButtons();
  const SendPlanView::Row* selectedRow() const;

  void skipSelected();
  void undoSelected();
  void sendSelectedNow();
  // Saves the marks as they are now; a failure puts `before` back and
  // says so. True when saved.
  bool saveMarks(const OccurrenceMarks& before);
  // The size the user left the window at, into the save file.
  void rememberSize();

  HINSTANCE instance_;
  HWND owner_;
  SettingsStore& store_;
  Scheduler& scheduler_;
  const Clock& clock_;
  MessageBoxes& boxes_;
  ActivityLog& log_;
  std::function<void()> changed_;

  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  // The set before the last change of DPI lives until the next one, so no
  // control holds a deleted font while its WM_SETFONT is on its way.
  std::unique_ptr<WindowLook> look_;
  std::unique_ptr<WindowLook> previousLook_;
  SIZE openedSize_ = {0, 0};  // at 96 DPI
  HWND lastFocus_ = nullptr;

  std::unique_ptr<SendPlanView> view_;
  std::vector<SendPlanView::Row> rows_;
  int32_t chosenDate_ = 0;
  bool selecting_ = false;  // the calendar's selection set by the program
  std::vector<MONTHDAYSTATE> dayStates_;
};
