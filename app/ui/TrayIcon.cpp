#include "ui/TrayIcon.h"

#include "ui/WindowLook.h"
#include "QorTasktrayOwner.h"

TrayIcon::~TrayIcon() {
  if (icon_) DestroyIcon(icon_);
}

bool TrayIcon::add(HINSTANCE instance, UINT callbackMessage, const char* tip) {
  owner_.addWmIconRbuttonDown(&TrayIcon::onRightButton, this);
  owner_.addWmIconLDblClick(&TrayIcon::onDoubleClick, this);
  // The notification area draws at the system's DPI, whatever monitor the
  // window is on, so the icon is loaded once at the size it asks for.
  icon_ = WindowLook::loadIcon(instance, GetSystemMetrics(SM_CXSMICON));
  if (!icon_) return false;
  owner_.setNotifyIcon(1, NIF_MESSAGE | NIF_ICON | NIF_TIP, callbackMessage, icon_, tip);
  return true;
}

void TrayIcon::showMenu() {
  HWND window = owner_.getHwnd();
  HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  HMENU menu = LoadMenuW(module, L"PALLOX_IDR_PMENU");
  if (!menu) return;
  POINT cursor = {};
  GetCursorPos(&cursor);
  TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr);
  // Loaded anew on every click, so give it back each time.
  DestroyMenu(menu);
}

void TrayIcon::bringToFront(HWND window) {
  ShowWindow(window, SW_RESTORE);
  ShowWindow(window, SW_SHOW);
  DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  DWORD ownThread = GetWindowThreadProcessId(window, nullptr);
  // Another application holds the foreground; borrowing its input state is
  // what lets SetForegroundWindow through.
  AttachThreadInput(ownThread, foregroundThread, TRUE);
  for (int i = 0; i < 10; ++i) SetForegroundWindow(window);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOCOPYBITS);
  AttachThreadInput(ownThread, foregroundThread, FALSE);
}

LRESULT TrayIcon::onRightButton(QorWindow* owner, void* self) {
  static_cast<TrayIcon*>(self)->showMenu();
  return 0;
}

LRESULT TrayIcon::onDoubleClick(QorWindow* owner, void* self) {
  bringToFront(static_cast<TrayIcon*>(self)->owner_.getHwnd());
  return 0;
}
