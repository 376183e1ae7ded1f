#pragma once
#include <windows.h>
#include <shellapi.h>

#include <cstddef>

#include "tarvia.h"
#include "QorWindow.h"

// Callback for a mouse event on the tray icon: (owner, user data); its
// result becomes the window procedure's result.
typedef LRESULT (*QorTrayIconFunc)(QorWindow* owner, void* userData);

// How the owner talks to the notification area. The wide function gets
// every call (Shell_NotifyIconW unless a test installs its own) except while
// a caller has installed the ANSI one, which then gets them with the
// Shift_JIS texts, as in earlier versions.
typedef BOOL(WINAPI* QorShellNotifyIconFunc)(DWORD message, PNOTIFYICONDATAA data);
typedef BOOL(WINAPI* QorShellNotifyIconWideFunc)(DWORD message, PNOTIFYICONDATAW data);

// A top-level window owning one notification-area icon: routes the icon's
// mouse messages to three callbacks, adds the icon again when the taskbar
// is re-created ("TaskbarCreated") and removes it at destruction.
class TARVIA_API QorTasktrayOwner : public QorWindow {
 public:
  // The first, 88-byte form of NOTIFYICONDATAA, holding the Shift_JIS tip.
  // The wide function gets the same fields in the first form of
  // NOTIFYICONDATAW (152 bytes), built on the spot.
  struct NotifyIconData {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[64];
  };

  QorTasktrayOwner(HWND parent, const char* className, const char* windowName, DWORD exStyle,
                   DWORD style, HMENU menu, int registerClass, HINSTANCE instance);
  QorTasktrayOwner(const QorTasktrayOwner&) = delete;
  QorTasktrayOwner& operator=(const QorTasktrayOwner&) = delete;
  // Removes the icon when one was set.
  virtual ~QorTasktrayOwner();

  // Installs the ANSI function; null takes it away, so the wide one gets the
  // calls again. Returns the previous ANSI function, null when there was none.
  static QorShellNotifyIconFunc setShellNotifyIconFunc(QorShellNotifyIconFunc func);

  // Fills the notification data and adds the icon. A tip longer than 63
  // bytes is cut at the last whole character that fits.
  void setNotifyIcon(UINT id, UINT flags, UINT callbackMessage, HICON icon, const char* tip);
  // The shell's result; FALSE without a shell call before setNotifyIcon.
  int addNotifyIcon();
  // The shell's result; the icon stays set, so "TaskbarCreated" adds it again.
  int delNotifyIcon();
  // Replaces the tip (cut as in setNotifyIcon) and hands it to the shell
  // when an icon is set; the shell's result, TRUE when the tip is unchanged
  // and FALSE before setNotifyIcon. A later re-add shows the new tip too.
  int setNotifyTip(const char* tip);
  // The tip as the notification data holds it.
  const char* getNotifyTip() const;
  // Shows a balloon at the icon: title (63 bytes at most) and text (255),
  // each cut at a whole character; infoFlags is one of the NIIF_ values.
  // The data is the second form (NOTIFYICONDATAW_V2_SIZE, or the ANSI one's).
  // The icon and its tip stay as they are. A click on the balloon comes as
  // the callback message with NIN_BALLOONUSERCLICK, which is left unclaimed
  // for the derived class. The shell's result; FALSE before setNotifyIcon.
  int showBalloon(const char* title, const char* text, DWORD infoFlags);

  void addWmIconLbuttonDown(QorTrayIconFunc callback, void* userData);
  void addWmIconRbuttonDown(QorTrayIconFunc callback, void* userData);
  void addWmIconLDblClick(QorTrayIconFunc callback, void* userData);

  // Claims the icon's button presses and double click (with or without a
  // callback) and the taskbar re-creation, once an icon is set.
  virtual LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                int* handled);

 protected:
  // Passes WM_NOTIFY on; nothing in the toolkit calls it.
  virtual LRESULT wm_notifyicon(HWND hwnd, WPARAM wParam, LPARAM lParam);
  void setDefaultLayoutManager();

 private:
  int notify(DWORD message);

  QorTrayIconFunc rbuttonFunc;
  void* rbuttonUserData;
  QorTrayIconFunc lbuttonFunc;
  void* lbuttonUserData;
  QorTrayIconFunc dblclickFunc;
  void* dblclickUserData;
  NotifyIconData iconData;
  HICON icon;
  UINT taskbarCreatedMessage;

  // Added after the members above, which keep their places for programs
  // built against the earlier toolkit.
 public:
  // Returns the previous wide function; null restores Shell_NotifyIconW.
  static QorShellNotifyIconWideFunc setShellNotifyIconWideFunc(QorShellNotifyIconWideFunc func);
};

static_assert(sizeof(QorTasktrayOwner::NotifyIconData) == 88,
              "the shell's first notification data form is 88 bytes");
static_assert(offsetof(QorTasktrayOwner::NotifyIconData, szTip) == offsetof(NOTIFYICONDATAA, szTip),
              "layout must match the head of NOTIFYICONDATAA");
static_assert(offsetof(QorTasktrayOwner::NotifyIconData, hIcon) == offsetof(NOTIFYICONDATAA, hIcon),
              "layout must match the head of NOTIFYICONDATAA");
