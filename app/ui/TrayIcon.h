#pragma once

#include <windows.h>

class QorTasktrayOwner;
class QorWindow;

// The program's icon in the notification area, on the owner window: added
// with a tip; a right click opens the tray menu (resource
// "PALLOX_IDR_PMENU", its commands go to the owner), a double click brings
// the owner to the front.
class TrayIcon {
 public:
  explicit TrayIcon(QorTasktrayOwner& owner) : owner_(owner) {}
  // The shell keeps its own copy of the icon; this one is ours to free.
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Loads the icon and adds it with `tip`, answering `callbackMessage`;
  // false when the icon could not be loaded.
  bool add(HINSTANCE instance, UINT callbackMessage, const char* tip);
  // The tray menu at the cursor.
  void showMenu();
  // Shows the window and brings it to the front, also from behind another
  // program's window.
  static void bringToFront(HWND window);

 private:
  static LRESULT onRightButton(QorWindow* owner, void* self);
  static LRESULT onDoubleClick(QorWindow* owner, void* self);

  QorTasktrayOwner& owner_;
  HICON icon_ = nullptr;
};
