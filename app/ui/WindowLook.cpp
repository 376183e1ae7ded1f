/*
 * Builds and frees the fonts and icons of one WindowLook at a given DPI, and answers the DPI and
 * icon-size questions of other windows. The per-DPI functions are looked up in user32 at run time,
 * once each, and a caller falls back to the system-wide metric or to the screen's DPI when a
 * function is absent or answers zero.
 */
#include "ui/WindowLook.h"

#include "QorWindow.h"

namespace {

// The height comes already scaled for the DPI; being positive, it asks for the cell height rather
// than the character height.
HFONT createFont(int height) {
  // By its wide name: in another code page the Shift_JIS name finds no face.
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0x31,
                     L"ＭＳ Ｐゴシック");
}

// Windows 10 1607 and later; looked up at run time.
typedef int(WINAPI* GetSystemMetricsForDpiFunc)(int index, UINT dpi);

// The function-local static does the lookup on the first call only; the pointer stays null where
// user32 lacks the function.
GetSystemMetricsForDpiFunc systemMetricsForDpi() {
  static GetSystemMetricsForDpiFunc func =
      reinterpret_cast<GetSystemMetricsForDpiFunc>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleA("user32.dll"), "GetSystemMetricsForDpi")));
  return func;
}

typedef UINT(WINAPI* GetDpiForWindowFunc)(HWND window);

GetDpiForWindowFunc dpiForWindow() {
  static GetDpiForWindowFunc func = reinterpret_cast<GetDpiForWindowFunc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  return func;
}

}  // namespace

// Both fonts start from their 96-DPI heights, so at 144 DPI a 15-pixel height is scaled by
// QorWindow::scaleForDpi before the face is made.
WindowLook::WindowLook(HINSTANCE instance, int dpi)
    : dpi_(dpi),
      normalFont_(createFont(QorWindow::scaleForDpi(NormalFontHeight, dpi))),
      smallFont_(createFont(QorWindow::scaleForDpi(SmallFontHeight, dpi))),
      smallIcon_(loadIcon(instance, iconSize(SM_CXSMICON, dpi))),
      bigIcon_(loadIcon(instance, iconSize(SM_CXICON, dpi))) {}

// Either icon is null when IDI_ICON could not be loaded at its size, hence the checks.
WindowLook::~WindowLook() {
  DeleteObject(normalFont_);
  DeleteObject(smallFont_);
  if (smallIcon_) DestroyIcon(smallIcon_);
  if (bigIcon_) DestroyIcon(bigIcon_);
}

// A zero answer from GetSystemMetricsForDpi counts as no answer, so the result is the metric at
// the system's DPI instead.
int WindowLook::iconSize(int metric, int dpi) {
  if (GetSystemMetricsForDpiFunc func = systemMetricsForDpi()) {
    const int size = func(metric, UINT(dpi));
    if (size > 0) return size;
  }
  return GetSystemMetrics(metric);
}

// Without GetDpiForWindow the screen's LOGPIXELSY is used, and 96 when even that is unavailable or
// zero.
int WindowLook::windowDpi(HWND window) {
  if (GetDpiForWindowFunc func = dpiForWindow()) {
    const int dpi = int(func(window));
    if (dpi > 0) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

HICON WindowLook::loadIcon(HINSTANCE instance, int size) {
  return static_cast<HICON>(LoadImageW(instance, L"IDI_ICON", IMAGE_ICON, size, size, 0));
}
