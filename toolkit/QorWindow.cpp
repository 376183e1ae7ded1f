/*
 * Implements QorWindow, which binds one object to one native Unicode window. The constructor
 * creates the window and stores the object on it as a property; the shared window procedure finds
 * the object again through that property and passes each message to dispatch. dispatch gives
 * HandleMessage the first look, routes the known messages to the virtual handlers, and sends the
 * rest down the default path. That path is the saved procedure of a subclassed control, or
 * DefWindowProcW. Children sit in a QorVector and are placed by a layout manager, and sizes given
 * in 96-DPI pixels are scaled to the window's DPI. At WM_NCDESTROY the object drops its handle;
 * the destructor deletes only the layout and children carrying the free mark, then destroys the
 * native window.
 */
#include "QorWindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "QorFlowLayout.h"
#include "QorLayoutManager.h"
#include "QorShiftJis.h"

// Besides class registration, the procedure pointers below travel through SetWindowLongW as LONG
// values, which can hold them only where pointers are 32 bits.
static_assert(sizeof(WNDCLASSEXW) == 48, "class registration expects the 32-bit WNDCLASSEXW");

// Writable array that the constructor also uses as the default class name; its text has to match
// kWindowProp, the wide property name the objects are actually stored under.
char QorWindow::PropWindowPtr[] = "prop_window_ptr";
const int QorWindow::per = 10000;
unsigned int QorWindow::static_flag = 0;

namespace {

// MessageBoxA would read the Shift_JIS texts in the system's code page.
int WINAPI showShiftJisBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return MessageBoxW(owner, QorShiftJis::toWide(text).c_str(), QorShiftJis::toWide(caption).c_str(),
                     type);
}

// Every diagnostic box goes through this pointer, so setMessageBoxFunc can swap it, for instance
// in a test.
QorMessageBoxFunc messageBoxFunc = showShiftJisBox;

const wchar_t kWindowProp[] = L"prop_window_ptr";  // QorWindow::PropWindowPtr

// The DPI a top-level window was moved to, kept on it by WM_DPICHANGED.
const wchar_t kDpiProp[] = L"qor_dpi";

// A class given as an atom (MAKEINTATOM) is passed on as it is.
struct WideName {
  // The members are initialised in declaration order (atom, text, name), so text can test atom
  // here; reordering the fields would make text read an uninitialised flag.
  explicit WideName(const char* name)
      : atom(IS_INTRESOURCE(name)),
        text(atom ? std::wstring() : QorShiftJis::toWide(name)),
        name(name) {}
  LPCWSTR get() const {
    // For an atom the pointer value itself identifies the class; a null name yields null, so a
    // null argument reaches the system as null.
    return atom ? reinterpret_cast<LPCWSTR>(name) : (name != nullptr ? text.c_str() : nullptr);
  }
  bool atom;
  std::wstring text;
  const char* name;
};

// The whole text of a window as UTF-16.
std::wstring windowText(HWND hwnd) {
  // May be larger than the real text, so the buffer is sized from it and then cut back to what
  // GetWindowTextW actually copied.
  const int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return std::wstring();
  // One extra unit for the terminator that GetWindowTextW always writes; resize then drops it.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, &text[0], length + 1);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

// Windows 10 1607 and later; looked up at run time so the toolkit still
// loads on older systems.
typedef UINT(WINAPI* GetDpiForWindowFunc)(HWND hwnd);

GetDpiForWindowFunc getDpiForWindowFunc() {
  // Function-local static: the lookup runs once, on first use, and stays null where user32 has no
  // such export.
  static GetDpiForWindowFunc func = reinterpret_cast<GetDpiForWindowFunc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return func;
}

int screenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // 96 is the fallback when no screen DC is available or it reports nothing useful.
  return dpi > 0 ? dpi : 96;
}

int debugAllocCount = 0;

int adjustDebugAllocCount(int delta) {
  debugAllocCount += delta;
  return debugAllocCount;
}

}  // namespace

// C linkage gives this reader a plain exported name; a delta of 0 only reads the counter.
extern "C" int qorwindow_get_debug_alloc_cnt() { return adjustDebugAllocCount(0); }

QorWindow::QorWindow(HWND parent, const char* className, const char* windowName, DWORD exStyle,
                     DWORD style, HMENU menu, int registerClass, HINSTANCE instance)
    : hwnd(nullptr),
      background(-1),
      instance(nullptr),
      nextComponent(nullptr),
      prevComponent(nullptr),
      menu(menu),
      className(className != nullptr ? className : PropWindowPtr),
      windowName(windowName),
      components(10, 10),
      layout(nullptr),
      flags(0),
      prevWndProc(nullptr),
      size(0, 0),
      preferredSize(0, 0),
      minTrackWidth(-1),
      minTrackHeight(-1),
      maxTrackWidth(-1),
      maxTrackHeight(-1),
      font(nullptr),
      commandFunc(nullptr),
      commandUserData(nullptr) {
  // Zeroed first, so the failure text below and getEyec see an empty, terminated string until
  // setEyec is called.
  std::memset(eyecatcher, 0, sizeof eyecatcher);
  // An explicit instance wins, then the parent's module; with neither, registration and creation
  // both get a null instance.
  if (instance != nullptr) {
    this->instance = instance;
  } else if (parent != nullptr) {
    this->instance = reinterpret_cast<HINSTANCE>(GetWindowLongW(parent, GWL_HINSTANCE));
  }
  // layout is still null here, so this installs the free flow layout even when creation fails
  // below, and the destructor deletes it.
  setDefaultLayoutManager();

  // With registerClass 0 the class must already exist; when registration fails the object stays
  // without a native window.
  if (registerClass != 0 && InitApp(this->instance, this->className, MyWndProc) == 0) {
    // A diagnostic for a debugger only; the caller sees the null handle.
    char text[64];
    std::snprintf(text, sizeof text, "%s: init app failed", eyecatcher);
    OutputDebugStringW(QorShiftJis::toWide(text).c_str());
    return;
  }
  // Runs the QorWindow version: a derived override is not in effect yet.
  hwnd = orgCreateWindowEx(exStyle, this->className, windowName, style, parent, menu,
                           this->instance, nullptr);
  // The property is set only after CreateWindowExW returns, so messages sent during creation,
  // WM_CREATE included, go to DefWindowProcW and never reach this object's wm_create.
  if (hwnd != nullptr) SetPropW(hwnd, kWindowProp, this);
}

QorWindow* QorWindow::create(HWND parent, const char* className, const char* windowName,
                             DWORD exStyle, DWORD style, HMENU menu, int registerClass,
                             HINSTANCE instance) {
  try {
    // nothrow new gives null when allocation fails; the try catches exceptions from inside the
    // constructor, such as the string conversions, and turns them into null as well.
    return new (std::nothrow)
        QorWindow(parent, className, windowName, exStyle, style, menu, registerClass, instance);
  } catch (...) {
    return nullptr;
  }
}

void QorWindow::destroy(QorWindow* window) { delete window; }

unsigned short QorWindow::InitApp(HINSTANCE instance, const char* className, WNDPROC wndProc) {
  // name has to outlive RegisterClassExW, because lpszClassName points into its wide text.
  const WideName name(className);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW;
  wc.lpfnWndProc = wndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  wc.hIconSm = wc.hIcon;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = name.get();
  return RegisterClassExW(&wc);
}

QorMessageBoxFunc QorWindow::setMessageBoxFunc(QorMessageBoxFunc func) {
  QorMessageBoxFunc previous = messageBoxFunc;
  // A null argument puts back the Shift_JIS box, so messageBoxFunc is never null when viewMessage
  // calls it.
  messageBoxFunc = func != nullptr ? func : showShiftJisBox;
  return previous;
}

// DestroyWindow below still delivers WM_DESTROY through MyWndProc, now to
// the base handlers (the derived parts are gone), so the base wm_destroy
// posts WM_QUIT; WM_NCDESTROY then lets go of the handle. A window that died
// before its object has no handle left here.
QorWindow::~QorWindow() {
  // A layout without the free mark belongs to whoever installed it and is only forgotten.
  if (layout != nullptr && layout->isFree()) delete layout;
  layout = nullptr;
  // Removing from the end keeps the remaining indices stable. Emptying the vector also stops
  // QorVector's destructor from passing these objects to free().
  for (int i = components.getSize() - 1; i >= 0; --i) {
    QorWindow* child = static_cast<QorWindow*>(components.remove(i));
    // Children without the free mark belong to whoever created them.
    if (child != nullptr && child->isFree()) delete child;
  }
  if (hwnd != nullptr) {
    // DestroyWindow also destroys the native child windows; a child object that is still alive
    // gets its WM_NCDESTROY and drops its handle through releaseWindow.
    DestroyWindow(hwnd);
    hwnd = nullptr;
  }
}

HWND QorWindow::orgCreateWindowEx(DWORD exStyle, const char* className, const char* windowName,
                                  DWORD style, HWND parent, HMENU, HINSTANCE instance,
                                  void* param) {
  // The class may be an atom made with MAKEINTATOM; WideName passes it through unchanged.
  const WideName wideClass(className);
  const std::wstring wideWindowName = QorShiftJis::toWide(windowName);
  return CreateWindowExW(exStyle, wideClass.get(), wideWindowName.c_str(), style, 100, 100,
                         CW_USEDEFAULT, CW_USEDEFAULT, parent, menu, instance, param);
}

// --- message dispatch ---

QorWindow* QorWindow::GetQorWindow(HWND hwnd) {
  return static_cast<QorWindow*>(GetPropW(hwnd, kWindowProp));
}

LRESULT CALLBACK QorWindow::MyWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Creation-time messages arrive before the property is set and go here.
  QorWindow* window = GetQorWindow(hwnd);
  // Also covers messages that arrive after releaseWindow has removed the property.
  if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  try {
    return window->dispatch(hwnd, message, wParam, lParam);
  } catch (...) {
    // Nothing may unwind into the system's frames.
    return 0;
  }
}

LRESULT QorWindow::dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  int handled = 0;
  // HandleMessage sees every message first, WM_NCDESTROY included.
  LRESULT result = HandleMessage(hwnd, message, wParam, lParam, &handled);
  // The default path has to run before releaseWindow, because releaseWindow clears prevWndProc and
  // the handle; a subclassed control's own procedure still needs its WM_NCDESTROY.
  if (message == WM_NCDESTROY) {
    if (handled == 0) result = callWndPrc(hwnd, message, wParam, lParam);
    releaseWindow();
    return result;
  }
  // A message that HandleMessage took over never reaches the handlers below.
  if (handled != 0) return result;
  switch (message) {
    case WM_CREATE: return wm_create(hwnd, wParam, lParam);
    case WM_DESTROY: return wm_destroy(hwnd, wParam, lParam);
    case WM_SIZE: return wm_size(hwnd, wParam, lParam);
    case WM_KILLFOCUS: return wm_killfocus(hwnd, wParam, lParam);
    case WM_PAINT: return wm_paint(hwnd, wParam, lParam);
    case WM_CLOSE: return wm_close(hwnd, wParam, lParam);
    // The int result becomes the LRESULT: 0 when a limit was filled in, 1 otherwise.
    case WM_GETMINMAXINFO: return onMinMaxInfo(hwnd, reinterpret_cast<MINMAXINFO*>(lParam));
    case WM_CHAR: return wm_char(hwnd, wParam, lParam);
    case WM_COMMAND: return wm_command(hwnd, wParam, lParam);
    case WM_TIMER: return wm_timer(hwnd, wParam, lParam);
    case WM_CTLCOLOREDIT: return wm_ctlcoloredit(hwnd, wParam, lParam);
    case WM_CTLCOLORBTN: return wm_ctlcolorbtn(hwnd, wParam, lParam);
    case WM_CTLCOLORDLG: return wm_ctlcolordlg(hwnd, wParam, lParam);
    case WM_CTLCOLORSTATIC: return wm_ctlcolorstatic(hwnd, wParam, lParam);
    case WM_LBUTTONDOWN: return wm_lbuttondown(hwnd, wParam, lParam);
    case WM_DPICHANGED: return onDpiChanged(hwnd, wParam, lParam);
    // Everything not listed, WM_MOUSELEAVE included, takes the default path.
    default: return callWndPrc(hwnd, message, wParam, lParam);
  }
}

// The native window's last message (its own destruction or its parent's):
// the property goes, a subclassed control gets its procedure back, and the
// object keeps no handle that could later name another window.
void QorWindow::releaseWindow() {
  // Both properties are removed while hwnd still names the window; the handle is cleared only at
  // the end.
  RemovePropW(hwnd, kWindowProp);
  RemovePropW(hwnd, kDpiProp);
  if (prevWndProc != nullptr) {
    // Put back before the handle is forgotten, since no later point can reach this window again.
    SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG>(prevWndProc));
    prevWndProc = nullptr;
  }
  hwnd = nullptr;
}

LRESULT QorWindow::callWndPrc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // prevWndProc is set only by UseSubclass, so only subclassed controls forward to a saved
  // procedure.
  if (prevWndProc != nullptr) return CallWindowProcW(prevWndProc, hwnd, message, wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT QorWindow::HandleMessage(HWND, UINT, WPARAM, LPARAM, int* handled) {
  // handled may be null; the base takes nothing.
  if (handled != nullptr) *handled = 0;
  return 0;
}

LRESULT QorWindow::wm_create(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return callWndPrc(hwnd, WM_CREATE, wParam, lParam);
}

LRESULT QorWindow::wm_paint(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return callWndPrc(hwnd, WM_PAINT, wParam, lParam);
}

// Every direct child sees every command; controls pick out their own by
// identifier, containers pass it further down the same way.
LRESULT QorWindow::wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // Children are passed this window's handle, not their own, which is why filterOwnCommand
  // compares the control identifier in wParam instead of a handle.
  for (int i = 0; i < components.getSize(); ++i) {
    QorWindow* child = static_cast<QorWindow*>(components.elementAt(i));
    if (child != nullptr) child->wm_command(hwnd, wParam, lParam);
  }
  // When a callback is installed its result replaces the default path for this window.
  if (commandFunc != nullptr) return commandFunc(hwnd, wParam, lParam, commandUserData);
  return callWndPrc(hwnd, WM_COMMAND, wParam, lParam);
}

LRESULT QorWindow::wm_close(HWND hwnd, WPARAM, LPARAM) {
  // Without the flag, returning 0 skips DefWindowProcW, so closing the window does nothing unless
  // a handler destroys it.
  if (isSetFlag(QOR_FLAG_CLOSE_DESTROYS)) DestroyWindow(hwnd);
  return 0;
}

LRESULT QorWindow::wm_destroy(HWND, WPARAM, LPARAM) {
  // Any window object that leaves WM_DESTROY to this base handler posts WM_QUIT and ends the
  // message loop.
  PostQuitMessage(0);
  return 0;
}

LRESULT QorWindow::wm_size(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // lParam carries the client width in its low word and the height in its high word.
  size.setWidth(LOWORD(lParam));
  size.setHeight(HIWORD(lParam));
  // The children are placed at the new size before the default path sees the message.
  if (layout != nullptr) layout->layoutContainer(this);
  return callWndPrc(hwnd, WM_SIZE, wParam, lParam);
}

LRESULT QorWindow::wm_timer(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return callWndPrc(hwnd, WM_TIMER, wParam, lParam);
}

LRESULT QorWindow::wm_char(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // When nextComponent is null, Shift+Tab also passes through, even if prevComponent is set.
  if (wParam != VK_TAB || nextComponent == nullptr) {
    return callWndPrc(hwnd, WM_CHAR, wParam, lParam);
  }
  QorWindow* target = nullptr;
  // Down is the high bit of the SHORT (the platform sign-extends it).
  if (GetKeyState(VK_SHIFT) & 0x8000) {
    if (prevComponent != nullptr) target = prevComponent;
  } else {
    target = nextComponent;
  }
  if (target != nullptr) {
    // Focus moves first, so wm_char_focus_move runs on a component that already has the focus.
    SetFocus(target->hwnd);
    target->wm_char_focus_move();
  }
  // The Tab is consumed even when nothing moved.
  return 0;
}

LRESULT QorWindow::wm_lbuttondown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return callWndPrc(hwnd, WM_LBUTTONDOWN, wParam, lParam);
}

LRESULT QorWindow::wm_mouseleave(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return callWndPrc(hwnd, WM_MOUSELEAVE, wParam, lParam);
}

LRESULT QorWindow::wm_ctlcolorbtn(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return callWndPrc(hwnd, WM_CTLCOLORBTN, wParam, lParam);
}

LRESULT QorWindow::wm_ctlcolordlg(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return callWndPrc(hwnd, WM_CTLCOLORDLG, wParam, lParam);
}

LRESULT QorWindow::wm_ctlcoloredit(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return callWndPrc(hwnd, WM_CTLCOLOREDIT, wParam, lParam);
}

LRESULT QorWindow::wm_ctlcolorstatic(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return callWndPrc(hwnd, WM_CTLCOLORSTATIC, wParam, lParam);
}

LRESULT QorWindow::wm_killfocus(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return callWndPrc(hwnd, WM_KILLFOCUS, wParam, lParam);
}

void QorWindow::wm_char_focus_move() {}

// Returns 0 when it filled in a limit (no default processing follows),
// 1 when neither limit is set.
int QorWindow::onMinMaxInfo(HWND, MINMAXINFO* info) {
  int result = 1;
  // Example: setMinSize(200, 150) at 144 DPI gives a minimum track size of 300 x 225;
  // setMinSize(200, -1) leaves the minimum off entirely.
  const int dpi = getDpi();
  if (maxTrackWidth >= 0 && maxTrackHeight >= 0) {
    info->ptMaxTrackSize.x = scaleForDpi(maxTrackWidth, dpi);
    info->ptMaxTrackSize.y = scaleForDpi(maxTrackHeight, dpi);
    result = 0;
  }
  if (minTrackWidth >= 0 && minTrackHeight >= 0) {
    info->ptMinTrackSize.x = scaleForDpi(minTrackWidth, dpi);
    info->ptMinTrackSize.y = scaleForDpi(minTrackHeight, dpi);
    result = 0;
  }
  return result;
}

// Only top-level windows receive it. The derived window has had its turn in
// HandleMessage (fonts); the size it is given is the system's suggestion.
LRESULT QorWindow::onDpiChanged(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // The low word of wParam is the new DPI. It is stored as the property's handle value, and getDpi
  // reads it back when it is above 0.
  SetPropW(hwnd, kDpiProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(LOWORD(wParam))));
  RECT before = {};
  GetClientRect(hwnd, &before);
  const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
  if (suggested != nullptr) {
    SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT after = {};
  GetClientRect(hwnd, &after);
  // The same client size at another scale brings no WM_SIZE.
  if (after.right == before.right && after.bottom == before.bottom && layout != nullptr) {
    layout->layoutContainer(this);
  }
  return 0;
}

// --- messages and window longs ---

void QorWindow::addWmCommand(QorWmCommandFunc callback, void* userData) {
  commandFunc = callback;
  commandUserData = userData;
}

QorWmCommandFunc QorWindow::getWmCommandFunc() const { return commandFunc; }

void* QorWindow::getWmCommandUserData() const { return commandUserData; }

LRESULT QorWindow::filterOwnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  QorWmCommandFunc func = getWmCommandFunc();
  // The callback fires only when the command's identifier (the low word of wParam) matches this
  // control's GWL_ID.
  if (func != nullptr && getWindowLong(GWL_ID) == LOWORD(wParam)) {
    return func(hwnd, wParam, lParam, getWmCommandUserData());
  }
  return callWndPrc(hwnd, WM_COMMAND, wParam, lParam);
}

LRESULT QorWindow::QorSendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Returns 0 from SendMessageA when hwnd is null, and nothing is sent.
  return SendMessageA(hwnd, message, wParam, lParam);
}

LRESULT QorWindow::QorSendMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(hwnd, message, wParam, lParam);
}

// The wide forms: a procedure set through SetWindowLongA would turn the
// Unicode window into an ANSI one.
LONG QorWindow::getWindowLong(int index) { return GetWindowLongW(hwnd, index); }

LONG QorWindow::setWindowLong(int index, LONG value) { return SetWindowLongW(hwnd, index, value); }

void QorWindow::addWindowLong(int index, LONG bits) {
  // Read-modify-write, for example adding a style bit to GWL_STYLE; the new style is not applied
  // until a frame or style refresh.
  SetWindowLongW(hwnd, index, GetWindowLongW(hwnd, index) | bits);
}

void QorWindow::rmWindowLong(int index, LONG bits) {
  SetWindowLongW(hwnd, index, GetWindowLongW(hwnd, index) & ~bits);
}

// --- components, focus ring and layout ---

void QorWindow::add(QorWindow* child, const char* name, int index) {
  if (child == nullptr) return;
  // Linear check, so adding the same child twice leaves a single entry.
  for (int i = 0; i < components.getSize(); ++i) {
    if (components.elementAt(i) == child) return;
  }
  components.insert(child, index);
  // The layout learns of the child under its name before any placement is made.
  if (layout != nullptr) layout->addLayoutComponent(name, child);
  try {
    // Makes the child's native window a child of this one, so it is destroyed along with it.
    SetParent(child->hwnd, hwnd);
  } catch (...) {
    viewMessage(GetLastError());
  }
}

int QorWindow::getComponentCount() const { return components.getSize(); }

QorWindow* QorWindow::getComponent(int index) const {
  return static_cast<QorWindow*>(components.elementAt(index));
}

QorVector* QorWindow::getComponents() { return &components; }

void QorWindow::setNextComponent(QorWindow* next) { nextComponent = next; }

QorWindow* QorWindow::getNextComponent() const { return nextComponent; }

void QorWindow::setPrevComponent(QorWindow* prev) { prevComponent = prev; }

QorWindow* QorWindow::getPrevComponent() const { return prevComponent; }

void QorWindow::setLayout(QorLayoutManager* newLayout) {
  // Re-installing a free layout must not delete the one being kept.
  if (newLayout == layout) return;
  // Only a replaced layout with the free mark is deleted; the new one is stored whatever its mark.
  if (layout != nullptr && layout->isFree()) delete layout;
  layout = newLayout;
}

QorLayoutManager* QorWindow::getLayout() const { return layout; }

void QorWindow::setDefaultLayoutManager() {
  if (layout != nullptr) return;
  // create may give null; the window then has no layout, and sizing and getPreferredSize skip it.
  QorFlowLayout* flow = QorFlowLayout::create();
  if (flow == nullptr) return;
  // The free mark lets the destructor and setLayout delete this layout.
  flow->setFree(true);
  layout = flow;
}

// --- geometry ---

void QorWindow::setBounds(int x, int y, int width, int height) {
  // The outer size passed is stored after SetWindowPos, then the children are laid out.
  SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
  size.setWidth(width);
  size.setHeight(height);
  if (layout != nullptr) layout->layoutContainer(this);
}

void QorWindow::setSize(int width, int height) {
  // SWP_NOMOVE ignores the 0, 0 position; unlike setBounds, this method makes no layout call.
  SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  size.setWidth(width);
  size.setHeight(height);
}

void QorWindow::setLocation(int x, int y) {
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

int QorWindow::getWidth() const { return size.getWidth(); }

int QorWindow::getHeight() const { return size.getHeight(); }

void QorWindow::setPreferredSize(int width, int height) {
  setFlag(QOR_FLAG_PREFERRED_SIZE);
  setPreferredSizeAuto(width, height);
}

void QorWindow::setPreferredSizeAuto(int width, int height) {
  preferredSize.setWidth(width);
  preferredSize.setHeight(height);
}

void QorWindow::getPreferredSize(QorDimension& out) const {
  // Only the explicit size is scaled here; the layout's answer is passed on as the layout gives
  // it.
  if (isSetFlag(QOR_FLAG_PREFERRED_SIZE)) {
    const int dpi = getDpi();
    out.setWidth(scaleForDpi(preferredSize.getWidth(), dpi));
    out.setHeight(scaleForDpi(preferredSize.getHeight(), dpi));
  } else if (layout != nullptr) {
    layout->preferredLayoutSize(this, out);
  } else {
    out.setWidth(0);
    out.setHeight(0);
  }
}

void QorWindow::getMinimumSize(QorDimension&) const {}

void QorWindow::getTextSize(const char* text, QorDimension& out) const {
  const int length = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
  const int dpi = getDpi();
  // Example: "OK" is 2 bytes, giving 34 x 30 at 96 DPI and 51 x 45 at 144 DPI.
  out.setWidth(scaleForDpi(12 * length + 10, dpi));
  out.setHeight(scaleForDpi(30, dpi));
}

void QorWindow::getTextPreferredSize(QorDimension& size) const {
  if (isSetFlag(QOR_FLAG_PREFERRED_SIZE)) {
    // The qualified call skips any override, so a derived getPreferredSize that calls this method
    // does not recurse.
    QorWindow::getPreferredSize(size);
    return;
  }
  // getText is not const: it only reads the native window.
  char* text = const_cast<QorWindow*>(this)->getText();
  getTextSize(text != nullptr ? text : "", size);
  std::free(text);
}

void QorWindow::setMinSize(int width, int height) {
  minTrackWidth = width;
  minTrackHeight = height;
}

void QorWindow::setMaxSize(int width, int height) {
  maxTrackWidth = width;
  maxTrackHeight = height;
}

// --- text, font and appearance ---

int QorWindow::setText(const char* text) {
  return SetWindowTextW(hwnd, QorShiftJis::toWide(text).c_str());
}

int QorWindow::getTextLength() {
  // Counts Shift_JIS bytes, so a double-byte character counts 2 and a 3-character text can have
  // length 5.
  return static_cast<int>(QorShiftJis::fromWide(windowText(hwnd)).size());
}

// As GetWindowTextA copies: at most maxCount - 1 bytes, and never the lead
// byte of a character without its trail byte.
int QorWindow::getText(char* buffer, int maxCount) {
  // Example: "ab" plus one double-byte character is 4 bytes; with maxCount 4 the loop stops at 2
  // (the character would end at 4 > 3), copies "ab" and returns 2.
  if (hwnd == nullptr) return 0;
  const std::string text = QorShiftJis::fromWide(windowText(hwnd));
  const int length = static_cast<int>(text.size());
  if (maxCount < length) return -length;
  if (buffer == nullptr || maxCount <= 0) return 0;
  int copied = 0;
  while (copied < length) {
    // Code page 932 decides whether the byte starts a two-byte character.
    const int step = IsDBCSLeadByteEx(932, static_cast<BYTE>(text[copied])) ? 2 : 1;
    if (copied + step > maxCount - 1) break;
    copied += step;
  }
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(copied));
  // Fits because copied never exceeds maxCount - 1 and maxCount is at least 1 here.
  buffer[copied] = '\0';
  return copied;
}

char* QorWindow::getText() {
  const std::string whole = QorShiftJis::fromWide(windowText(hwnd));
  // One extra byte for the terminator copied with the text.
  char* text = static_cast<char*>(std::malloc(whole.size() + 1));
  if (text == nullptr) return nullptr;
  std::memcpy(text, whole.c_str(), whole.size() + 1);
  return text;
}

int QorWindow::setTextWide(const wchar_t* text) { return SetWindowTextW(hwnd, text); }

int QorWindow::getTextLengthWide() { return GetWindowTextLengthW(hwnd); }

int QorWindow::getTextWide(wchar_t* buffer, int maxCount) {
  if (hwnd == nullptr) return 0;
  const int length = GetWindowTextLengthW(hwnd);
  // With maxCount equal to the length, GetWindowTextW copies one unit less than the whole text and
  // then the terminator.
  if (maxCount < length) return -length;
  return GetWindowTextW(hwnd, buffer, maxCount);
}

void QorWindow::setFont(HFONT newFont) {
  font = newFont;
  // Posted, not sent, so the control applies it later; an lParam of 1 asks it to redraw.
  if (newFont != nullptr) PostMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(newFont), 1);
}

HFONT QorWindow::getFont() const { return font; }

void QorWindow::setBackground(int value) { background = value; }

int QorWindow::getBackground() const { return background; }

void QorWindow::setMenu(HMENU newMenu) {
  try {
    SetMenu(hwnd, newMenu);
  } catch (...) {
    viewMessage(GetLastError());
  }
}

// --- handle, state and flags ---

HWND QorWindow::getHwnd() const { return hwnd; }

const char* QorWindow::getClassName() const { return className; }

HWND QorWindow::getParent() { return GetParent(hwnd); }

HWND QorWindow::setParent(HWND parent) { return SetParent(hwnd, parent); }

void QorWindow::setEnabled(bool enabled) { EnableWindow(hwnd, enabled ? TRUE : FALSE); }

int QorWindow::isEnabled() { return IsWindowEnabled(hwnd); }

int QorWindow::setVisible(int showCommand) { return ShowWindow(hwnd, showCommand); }

int QorWindow::isVisible() const { return 1; }

void QorWindow::setFlag(int bits) {
  flags |= bits;
  // Subclassing happens only when no procedure is saved yet, so setting the bit again leaves the
  // chain unchanged.
  if ((bits & QOR_FLAG_SUBCLASS) && prevWndProc == nullptr) UseSubclass();
}

void QorWindow::clearFlag(int bits) {
  flags &= ~bits;
  // Restores only when the bit is now off and a procedure was saved.
  if (!(flags & QOR_FLAG_SUBCLASS) && prevWndProc != nullptr) {
    SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG>(prevWndProc));
    prevWndProc = nullptr;
  }
}

// Example: isSetFlag(QOR_FLAG_FREE) gives 8, not 1, when the bit is set.
int QorWindow::isSetFlag(int bits) const { return flags & bits; }

void QorWindow::setFree(bool free) {
  if (free) {
    setFlag(QOR_FLAG_FREE);
  } else {
    flags &= ~QOR_FLAG_FREE;
  }
}

int QorWindow::isFree() const { return isSetFlag(QOR_FLAG_FREE); }

void QorWindow::setEyec(const char* eyec) {
  std::memset(eyecatcher, 0, sizeof eyecatcher);
  // With sizeof - 1 as the limit and the buffer zeroed first, the last byte stays a terminator.
  if (eyec != nullptr) std::strncpy(eyecatcher, eyec, sizeof eyecatcher - 1);
}

const char* QorWindow::getEyec() const { return eyecatcher; }

// --- display scale ---

int QorWindow::getDpi() const {
  if (hwnd == nullptr) return screenDpi();
  // The DPI property lives on the top-level window, so children read their root's value.
  HWND root = GetAncestor(hwnd, GA_ROOT);
  const INT_PTR moved =
      reinterpret_cast<INT_PTR>(GetPropW(root != nullptr ? root : hwnd, kDpiProp));
  if (moved > 0) return static_cast<int>(moved);
  // Used only when no moved DPI is stored and the system exports GetDpiForWindow.
  if (GetDpiForWindowFunc func = getDpiForWindowFunc()) {
    const UINT dpi = func(hwnd);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  return screenDpi();
}

// Example: scale(7) at 120 DPI gives 840 / 96 = 8, truncated from 8.75; at 96 DPI the value is
// returned unchanged.
int QorWindow::scale(int value) const { return scaleForDpi(value, getDpi()); }

// Truncated, as the layouts' own arithmetic rounds: a scaled figure never
// grows past its share.
int QorWindow::scaleForDpi(int value, int dpi) { return dpi == 96 ? value : value * dpi / 96; }

void QorWindow::UseSubclass() {
  // A window of a toolkit class already runs MyWndProc; saving MyWndProc as
  // its own previous procedure would make the default path recurse forever.
  if (reinterpret_cast<WNDPROC>(GetWindowLongW(hwnd, GWL_WNDPROC)) == MyWndProc) return;
  // SetWindowLongW returns the procedure it replaced; callWndPrc forwards to it and releaseWindow
  // or clearFlag puts it back.
  prevWndProc = reinterpret_cast<WNDPROC>(
      SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG>(MyWndProc)));
}

void QorWindow::viewMessage(unsigned long errorCode) {
  wchar_t* systemText = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address into
  // systemText; it is released with LocalFree below.
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, errorCode,
                 0x400, reinterpret_cast<wchar_t*>(&systemText), 0, nullptr);
  const std::string message =
      systemText != nullptr ? QorShiftJis::fromWide(systemText, lstrlenW(systemText)) : "";
  char line[1024] = {};
  // snprintf truncates a long system text to fit the 1024-byte line.
  std::snprintf(line, sizeof line, "errno = %d, msg = %s", static_cast<int>(errorCode),
                message.c_str());
  messageBoxFunc(nullptr, "ERROR", line, MB_OK);
  if (systemText != nullptr) LocalFree(systemText);
}
