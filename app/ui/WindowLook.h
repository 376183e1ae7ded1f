#pragma once
// The main window's fonts and icons at one DPI. A change of DPI builds a new
// set; the controls take it before the old set is released.

#include <windows.h>

class WindowLook {
 public:
  // Form fonts: 15 and 10 pixels high at 96 DPI.
  static const int NormalFontHeight = 15;
  static const int SmallFontHeight = 10;

  WindowLook(HINSTANCE instance, int dpi);
  ~WindowLook();
  WindowLook(const WindowLook&) = delete;
  WindowLook& operator=(const WindowLook&) = delete;

  // The edge of the icon the system wants for metric (SM_CXSMICON,
  // SM_CXICON) at dpi: GetSystemMetricsForDpi where the system has it, else
  // the system's metric.
  static int iconSize(int metric, int dpi);
  // The DPI the system draws `window` at: GetDpiForWindow where the system
  // has it, else the screen's.
  static int windowDpi(HWND window);
  // The program's icon "IDI_ICON" at size x size, to be destroyed by the
  // caller; null when there is none.
  static HICON loadIcon(HINSTANCE instance, int size);

  int dpi() const { return dpi_; }
  HFONT normalFont() const { return normalFont_; }
  HFONT smallFont() const { return smallFont_; }
  // Title bar and task switcher.
  HICON smallIcon() const { return smallIcon_; }
  HICON bigIcon() const { return bigIcon_; }

 private:
  int dpi_;
  HFONT normalFont_;
  HFONT smallFont_;
  HICON smallIcon_;
  HICON bigIcon_;
};
