#pragma once
#include <windows.h>

#include "tarvia.h"
#include "QorDimension.h"
#include "QorVector.h"

class QorLayoutManager;

constexpr int QOR_FLAG_SUBCLASS = 1;        // MyWndProc replaces the control's procedure
constexpr int QOR_FLAG_PREFERRED_SIZE = 2;  // getPreferredSize answers the stored size
constexpr int QOR_FLAG_CLOSE_DESTROYS = 4;  // WM_CLOSE destroys the window
constexpr int QOR_FLAG_FREE = 8;            // the parent deletes this object

// Command callback of addWmCommand: (handle, wParam, lParam, user data).
typedef LRESULT (*QorWmCommandFunc)(HWND hwnd, WPARAM wParam, LPARAM lParam, void* userData);

// How the toolkit shows its diagnostic boxes (texts in Shift_JIS); unless a
// test installs its own, MessageBoxW with the texts read as code page 932.
typedef int(WINAPI* QorMessageBoxFunc)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Every char* text of the toolkit is Shift_JIS (code page 932) on every
// system, whatever its ANSI code page: the toolkit hands texts to Windows as
// UTF-16 and its windows are Unicode windows. A character code page 932
// cannot hold reads back as 〓 through the char* members; the *Wide members
// carry any text.
//
// One object per native window: creates it, finds itself again through the
// "prop_window_ptr" property, dispatches messages to the virtual handlers,
// holds its children with a layout and links them into a Tab focus ring.
//
// The order of the virtual operations below is part of the interface with the
// program, which overrides them: never reorder, insert or remove one.
//
// Copying is deleted: a copy would share the native window, the component
// buffer and the layout, and both copies would release them.
class TARVIA_API QorWindow {
 public:
  static char PropWindowPtr[];  // "prop_window_ptr", also the default class name
  static const int per;         // 10000; unused by the toolkit

  // registerClass non-zero registers className with MyWndProc first; when
  // that fails no native window is created and getHwnd() stays null.
  QorWindow(HWND parent, const char* className, const char* windowName, DWORD exStyle, DWORD style,
            HMENU menu, int registerClass, HINSTANCE instance);
  QorWindow(const QorWindow&) = delete;
  QorWindow& operator=(const QorWindow&) = delete;

  // Null when memory runs out.
  static QorWindow* create(HWND parent, const char* className, const char* windowName,
                           DWORD exStyle, DWORD style, HMENU menu, int registerClass,
                           HINSTANCE instance);
  // Deletes through the virtual destructor; null is ignored.
  static void destroy(QorWindow* window);
  // Registers a window class; returns its atom, 0 on failure (for instance
  // when the name is already registered).
  static unsigned short InitApp(HINSTANCE instance, const char* className, WNDPROC wndProc);

  // Returns the previous function; null restores the toolkit's own box.
  static QorMessageBoxFunc setMessageBoxFunc(QorMessageBoxFunc func);

  // --- virtual operations, in their fixed order ---

  // Deletes a free layout and the free children, then destroys the native
  // window (which posts WM_QUIT through the base wm_destroy).
  virtual ~QorWindow();

 protected:
  // CreateWindowExW at (100, 100) with default size; the stored menu or
  // child identifier is used, the menu argument is not consulted.
  virtual HWND orgCreateWindowEx(DWORD exStyle, const char* className, const char* windowName,
                                 DWORD style, HWND parent, HMENU menu, HINSTANCE instance,
                                 void* param);

 public:
  // Moves and sizes (no z-order change), stores the size, then lays out.
  virtual void setBounds(int x, int y, int width, int height);
  // Explicit size with QOR_FLAG_PREFERRED_SIZE, else the layout's answer,
  // else size is left as passed.
  virtual void getPreferredSize(QorDimension& size) const;
  // Stores the font (not owned); a non-null font is posted as WM_SETFONT.
  virtual void setFont(HFONT font);
  // Adds a child once (index < 0 or beyond the count appends), tells the
  // layout and re-parents the child's native window.
  virtual void add(QorWindow* child, const char* name, int index);
  // First look at every message. Set *handled non-zero to take the message
  // over with the returned result; the base takes nothing.
  virtual LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                int* handled);

 protected:
  virtual LRESULT wm_create(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual LRESULT wm_paint(HWND hwnd, WPARAM wParam, LPARAM lParam);
  // Offers the command to every direct child, then to the command callback.
  virtual LRESULT wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam);
  // Destroys the window only with QOR_FLAG_CLOSE_DESTROYS; always 0.
  virtual LRESULT wm_close(HWND hwnd, WPARAM wParam, LPARAM lParam);
  // PostQuitMessage(0).
  virtual LRESULT wm_destroy(HWND hwnd, WPARAM wParam, LPARAM lParam);
  // Stores the client size and lays out.
  virtual LRESULT wm_size(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual LRESULT wm_timer(HWND hwnd, WPARAM wParam, LPARAM lParam);
  // Tab / Shift+Tab walk the focus ring.
  virtual LRESULT wm_char(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual LRESULT wm_lbuttondown(HWND hwnd, WPARAM wParam, LPARAM lParam);
  // Not routed by MyWndProc; only reached when a subclass calls it.
  virtual LRESULT wm_mouseleave(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual LRESULT wm_ctlcolorbtn(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual LRESULT wm_ctlcolordlg(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual LRESULT wm_ctlcoloredit(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual LRESULT wm_ctlcolorstatic(HWND hwnd, WPARAM wParam, LPARAM lParam);
  virtual LRESULT wm_killfocus(HWND hwnd, WPARAM wParam, LPARAM lParam);

 public:
  // Runs on the component that just received the focus by Tab or Shift+Tab.
  virtual void wm_char_focus_move();

  // --- end of the virtual operations ---

  // Messages and window longs.
  void addWmCommand(QorWmCommandFunc callback, void* userData);
  // SendMessageA: for messages without text only. A text sent this way is
  // read in the system's code page, not as Shift_JIS; texts go through the
  // text members or QorSendMessageW with UTF-16.
  LRESULT QorSendMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LONG getWindowLong(int index);
  LONG setWindowLong(int index, LONG value);
  void addWindowLong(int index, LONG bits);
  void rmWindowLong(int index, LONG bits);

  // Components, focus ring and layout. Children leave only when this
  // window is destroyed.
  int getComponentCount() const;
  QorWindow* getComponent(int index) const;
  QorVector* getComponents();
  void setNextComponent(QorWindow* next);
  QorWindow* getNextComponent() const;
  void setPrevComponent(QorWindow* prev);
  QorWindow* getPrevComponent() const;
  // Deletes the replaced layout when its free mark is set; installing the
  // layout already installed does nothing. Null is allowed.
  void setLayout(QorLayoutManager* layout);
  QorLayoutManager* getLayout() const;

  // Geometry. getWidth/getHeight give the stored size, not a query.
  void setSize(int width, int height);
  void setLocation(int x, int y);
  int getWidth() const;
  int getHeight() const;
  // Sets QOR_FLAG_PREFERRED_SIZE and stores the size.
  void setPreferredSize(int width, int height);
  // Leaves the argument unchanged.
  void getMinimumSize(QorDimension& size) const;
  // Track limits for WM_GETMINMAXINFO; a negative component leaves that
  // limit off.
  void setMinSize(int width, int height);
  void setMaxSize(int width, int height);

  // Text, font and appearance.
  int setText(const char* text);
  // In Shift_JIS bytes.
  int getTextLength();
  // 0 without a native window; minus the text length in bytes (nothing
  // copied) when maxCount is below it; else what GetWindowTextA would give:
  // at most maxCount - 1 bytes, ending at a whole character, terminated.
  int getText(char* buffer, int maxCount);
  // A new malloc buffer holding the whole text; release it with free().
  char* getText();
  HFONT getFont() const;
  void setBackground(int background);
  int getBackground() const;
  void setMenu(HMENU menu);

  // Handle, state and flags.
  HWND getHwnd() const;
  const char* getClassName() const;
  HWND getParent();
  HWND setParent(HWND parent);
  void setEnabled(bool enabled);
  int isEnabled();
  int setVisible(int showCommand);
  // Always 1: layouts treat every component as visible.
  int isVisible() const;
  // Setting bit 1 subclasses the native window at once; clearing it
  // restores the saved procedure.
  void setFlag(int bits);
  void clearFlag(int bits);
  // The masked value, not a normalised truth value.
  int isSetFlag(int bits) const;
  void setFree(bool free);
  int isFree() const;
  // Keeps at most 12 characters.
  void setEyec(const char* eyec);
  const char* getEyec() const;

  // Display scale. Sizes given to the toolkit (preferred sizes, margins,
  // gaps, track limits) are pixels at 96 DPI; layouts apply them at the DPI
  // of the window: its top-level window's as WM_DPICHANGED last gave it,
  // else the system's for the window (GetDpiForWindow where the system has
  // it), else the screen's.
  int getDpi() const;
  // value, pixels at 96 DPI, in pixels at getDpi().
  int scale(int value) const;
  // value * dpi / 96, truncated as the layouts' arithmetic truncates.
  static int scaleForDpi(int value, int dpi);

 protected:
  static unsigned int static_flag;

  // The object stored on hwnd, null when there is none.
  static QorWindow* GetQorWindow(HWND hwnd);
  // Default path: the saved procedure when subclassed, else DefWindowProcW.
  LRESULT callWndPrc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // Installs a flow layout with its free mark when none is installed.
  void setDefaultLayoutManager();
  void setPreferredSizeAuto(int width, int height);
  // (12 x bytes + 10, 30); no font is measured.
  void getTextSize(const char* text, QorDimension& size) const;
  // For controls sized by their caption: the explicit preferred size when
  // one is set, else getTextSize of the window's own text.
  void getTextPreferredSize(QorDimension& size) const;

  // For the controls' command filter.
  QorWmCommandFunc getWmCommandFunc() const;
  void* getWmCommandUserData() const;
  // The controls' command filter: the command callback sees only commands
  // carrying this control's own identifier; the rest take the default path.
  LRESULT filterOwnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK MyWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // At WM_NCDESTROY: removes the property, restores the saved procedure
  // and forgets the handle.
  void releaseWindow();
  void UseSubclass();
  int onMinMaxInfo(HWND hwnd, MINMAXINFO* info);
  // Keeps the new DPI, takes the suggested rectangle and lays out again.
  LRESULT onDpiChanged(HWND hwnd, WPARAM wParam, LPARAM lParam);
  void viewMessage(unsigned long errorCode);

  char eyecatcher[13];
  HWND hwnd;
  int background;
  HINSTANCE instance;
  QorWindow* nextComponent;
  QorWindow* prevComponent;
  HMENU menu;
  const char* className;
  const char* windowName;
  QorVector components;
  QorLayoutManager* layout;
  int flags;
  WNDPROC prevWndProc;
  QorDimension size;
  QorDimension preferredSize;
  int minTrackWidth;
  int minTrackHeight;
  int maxTrackWidth;
  int maxTrackHeight;
  HFONT font;
  QorWmCommandFunc commandFunc;
  void* commandUserData;

  // Added after the members above, which keep their places for programs
  // built against the earlier toolkit.
 public:
  // The text as UTF-16, for texts Shift_JIS cannot hold.
  int setTextWide(const wchar_t* text);
  // 0 without a native window; minus the length in UTF-16 units (nothing
  // copied) when maxCount is below it; else GetWindowTextW's result.
  int getTextWide(wchar_t* buffer, int maxCount);
  // In UTF-16 units.
  int getTextLengthWide();
  // SendMessageW: what the message carries as text is UTF-16.
  LRESULT QorSendMessageW(UINT message, WPARAM wParam, LPARAM lParam);
};
