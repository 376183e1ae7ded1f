#include "QorTasktrayOwner.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "QorShiftJis.h"

static_assert(NOTIFYICONDATAW_V1_SIZE == 152, "the first wide form carries icon and tip");
static_assert(NOTIFYICONDATAW_V2_SIZE == 936, "the second wide form carries the balloon");

namespace {

// Null: no ANSI function installed, the wide one gets the calls.
QorShellNotifyIconFunc shellNotifyIcon = nullptr;
QorShellNotifyIconWideFunc shellNotifyIconWide = Shell_NotifyIconW;

// Asked of shells that still honour it; newer ones choose for themselves.
const UINT kBalloonTimeout = 30000;

// Copies as much of a Shift_JIS text as the field holds with its
// terminator, never splitting a double-byte character.
void copyText(char* target, std::size_t size, const char* text) {
  std::size_t length = 0;
  if (text != nullptr) {
    while (text[length] != '\0') {
      const bool lead =
          IsDBCSLeadByteEx(932, static_cast<BYTE>(text[length])) && text[length + 1] != '\0';
      const std::size_t step = lead ? 2 : 1;
      if (length + step > size - 1) break;
      length += step;
    }
    std::memcpy(target, text, length);
  }
  target[length] = '\0';
}

void copyTip(char (&target)[64], const char* tip) { copyText(target, sizeof target, tip); }

// The text is already cut to the Shift_JIS field, and no Shift_JIS text
// has more UTF-16 units than bytes, so it fits the wide field of the same
// count.
template <std::size_t size>
void copyWide(wchar_t (&target)[size], const char* text) {
  const std::wstring wide = QorShiftJis::toWide(text);
  const std::size_t length = std::min(wide.size(), size - 1);
  std::memcpy(target, wide.data(), length * sizeof(wchar_t));
  target[length] = L'\0';
}

}  // namespace

QorTasktrayOwner::QorTasktrayOwner(HWND parent, const char* className, const char* windowName,
                                   DWORD exStyle, DWORD style, HMENU menu, int registerClass,
                                   HINSTANCE instance)
    : QorWindow(parent, className, windowName, exStyle, style, menu, registerClass, instance),
      rbuttonFunc(nullptr),
      rbuttonUserData(nullptr),
      lbuttonFunc(nullptr),
      lbuttonUserData(nullptr),
      dblclickFunc(nullptr),
      dblclickUserData(nullptr),
      iconData(),
      icon(nullptr),
      taskbarCreatedMessage(RegisterWindowMessageW(L"TaskbarCreated")) {}

QorTasktrayOwner::~QorTasktrayOwner() {
  if (icon != nullptr) notify(NIM_DELETE);
}

QorShellNotifyIconFunc QorTasktrayOwner::setShellNotifyIconFunc(QorShellNotifyIconFunc func) {
  QorShellNotifyIconFunc previous = shellNotifyIcon;
  shellNotifyIcon = func;
  return previous;
}

QorShellNotifyIconWideFunc QorTasktrayOwner::setShellNotifyIconWideFunc(
    QorShellNotifyIconWideFunc func) {
  QorShellNotifyIconWideFunc previous = shellNotifyIconWide;
  shellNotifyIconWide = func != nullptr ? func : Shell_NotifyIconW;
  return previous;
}

void QorTasktrayOwner::setNotifyIcon(UINT id, UINT flags, UINT callbackMessage, HICON icon,
                                     const char* tip) {
  this->icon = icon;
  iconData.cbSize = sizeof iconData;
  iconData.hWnd = getHwnd();
  iconData.uID = id;
  iconData.uFlags = flags;
  iconData.uCallbackMessage = callbackMessage;
  iconData.hIcon = icon;
  copyTip(iconData.szTip, tip);
  addNotifyIcon();
}

int QorTasktrayOwner::addNotifyIcon() { return notify(NIM_ADD); }

int QorTasktrayOwner::delNotifyIcon() { return notify(NIM_DELETE); }

int QorTasktrayOwner::setNotifyTip(const char* tip) {
  char cut[sizeof iconData.szTip];
  copyTip(cut, tip);
  // Sent often (after every scheduler run); the tray need not hear of a
  // tip it already shows.
  if (std::strcmp(cut, iconData.szTip) == 0) return icon != nullptr;
  std::memcpy(iconData.szTip, cut, sizeof cut);
  if (icon == nullptr) return FALSE;
  return notify(NIM_MODIFY);
}

const char* QorTasktrayOwner::getNotifyTip() const { return iconData.szTip; }

int QorTasktrayOwner::showBalloon(const char* title, const char* text, DWORD infoFlags) {
  if (icon == nullptr || iconData.cbSize == 0) return FALSE;
  // Built on the spot in the first form that carries a balloon, so the
  // stored data keeps the first form every shell accepts.
  NOTIFYICONDATAA balloon;
  std::memset(&balloon, 0, sizeof balloon);
  balloon.cbSize = NOTIFYICONDATAA_V2_SIZE;
  balloon.hWnd = iconData.hWnd;
  balloon.uID = iconData.uID;
  balloon.uFlags = NIF_INFO;
  copyText(balloon.szInfo, sizeof balloon.szInfo, text);
  copyText(balloon.szInfoTitle, sizeof balloon.szInfoTitle, title);
  balloon.uTimeout = kBalloonTimeout;
  balloon.dwInfoFlags = infoFlags;
  if (shellNotifyIcon != nullptr) return shellNotifyIcon(NIM_MODIFY, &balloon);

  NOTIFYICONDATAW wide;
  std::memset(&wide, 0, sizeof wide);
  wide.cbSize = NOTIFYICONDATAW_V2_SIZE;
  wide.hWnd = balloon.hWnd;
  wide.uID = balloon.uID;
  wide.uFlags = balloon.uFlags;
  copyWide(wide.szInfo, balloon.szInfo);
  copyWide(wide.szInfoTitle, balloon.szInfoTitle);
  wide.uTimeout = balloon.uTimeout;
  wide.dwInfoFlags = balloon.dwInfoFlags;
  return shellNotifyIconWide(NIM_MODIFY, &wide);
}

// Before setNotifyIcon the data holds nothing the shell could use.
int QorTasktrayOwner::notify(DWORD message) {
  if (iconData.cbSize == 0) return FALSE;
  if (shellNotifyIcon != nullptr) {
    return shellNotifyIcon(message, reinterpret_cast<PNOTIFYICONDATAA>(&iconData));
  }
  NOTIFYICONDATAW wide;
  std::memset(&wide, 0, sizeof wide);
  wide.cbSize = NOTIFYICONDATAW_V1_SIZE;
  wide.hWnd = iconData.hWnd;
  wide.uID = iconData.uID;
  wide.uFlags = iconData.uFlags;
  wide.uCallbackMessage = iconData.uCallbackMessage;
  wide.hIcon = iconData.hIcon;
  copyWide(wide.szTip, iconData.szTip);
  return shellNotifyIconWide(message, &wide);
}

void QorTasktrayOwner::addWmIconLbuttonDown(QorTrayIconFunc callback, void* userData) {
  lbuttonFunc = callback;
  lbuttonUserData = userData;
}

void QorTasktrayOwner::addWmIconRbuttonDown(QorTrayIconFunc callback, void* userData) {
  rbuttonFunc = callback;
  rbuttonUserData = userData;
}

void QorTasktrayOwner::addWmIconLDblClick(QorTrayIconFunc callback, void* userData) {
  dblclickFunc = callback;
  dblclickUserData = userData;
}

LRESULT QorTasktrayOwner::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        int* handled) {
  *handled = 0;
  if (icon == nullptr) return 0;
  if (message == iconData.uCallbackMessage) {
    // The shell reports the mouse message in lParam. Presses and double
    // clicks are claimed even without a callback; moves, releases and the
    // balloon's notifications (NIN_BALLOONUSERCLICK ...) go on, for a
    // derived class or the default path.
    QorTrayIconFunc func;
    void* userData;
    switch (lParam) {
      case WM_LBUTTONDOWN:
        func = lbuttonFunc;
        userData = lbuttonUserData;
        break;
      case WM_LBUTTONDBLCLK:
        func = dblclickFunc;
        userData = dblclickUserData;
        break;
      case WM_RBUTTONDOWN:
        func = rbuttonFunc;
        userData = rbuttonUserData;
        break;
      default: return 0;
    }
    *handled = 1;
    return func != nullptr ? func(this, userData) : 0;
  }
  if (message == taskbarCreatedMessage) {
    *handled = 1;
    addNotifyIcon();
    return 0;
  }
  return 0;
}

LRESULT QorTasktrayOwner::wm_notifyicon(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return callWndPrc(hwnd, WM_NOTIFY, wParam, lParam);
}

// The base constructor already installed the flow layout.
void QorTasktrayOwner::setDefaultLayoutManager() {}
