// The program's windows at the display scale of the Wine prefix
// (dpi_scales.sh runs this once for each of 96, 120, 144 and 192 DPI): the
// main window, the server settings dialog, the 休日 dialog, the 送信予定
// window and the version dialog, each with every child control's text
// measured with the control's own font against its client area (a list's
// against its column), and no two of a dialog's controls covering each
// other. At 96 DPI the main window's
// controls sit exactly where they always did; at 96 and 144 each window
// leaves a screenshot in <build>/screenshots (the user's guide shows the
// ones at 96).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "res/resource.h"
#include "settings/BusinessDays.h"
#include "settings/OccurrenceMarks.h"
#include "ui/PimbrelAboutBox.h"
#include "ui/SendPlanWindow.h"
#include "ui/Win32DialogRunner.h"
#include "ui/tests/MainWindowFixture.h"
#include "win32/Win32MessageBoxes.h"
#include "../../../util/tests/win/ModalScript.h"
#include "../../../util/tests/win/WindowShot.h"
#include "QorButtonGroup.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

namespace {

int windowDpi(HWND window) {
  typedef UINT(WINAPI * DpiForWindow)(HWND);
  static DpiForWindow func = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  return func ? int(func(window)) : 96;
}

// "dpi96-<name>.png" and "dpi144-<name>.png"; other scales take none.
void photograph(HWND window, const char* name) {
  const int dpi = windowDpi(window);
  if (dpi != 96 && dpi != 144) return;
  const std::string shot = "dpi" + std::to_string(dpi) + "-" + name;
  EXPECT_TRUE(windowshot::capture(window, windowshot::pathInBuild(shot.c_str())));
}

int systemMetric(int index, int dpi) {
  typedef int(WINAPI * MetricsForDpi)(int, UINT);
  static MetricsForDpi func = reinterpret_cast<MetricsForDpi>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("user32.dll"), "GetSystemMetricsForDpi")));
  return func ? func(index, UINT(dpi)) : GetSystemMetrics(index);
}

// The scale the prefix was set to, from the runner; 0 when run alone.
int expectedDpi() {
  const char* dpi = std::getenv("ZENDRIK_EXPECT_DPI");
  return dpi ? std::atoi(dpi) : 0;
}

std::string className(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string windowText(HWND window) {
  char text[2048] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Measures texts in one control's own font.
class TextMeter {
 public:
  explicit TextMeter(HWND control) : control(control), dc_(GetDC(control)) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    old = SelectObject(dc_, font ? font : GetStockObject(SYSTEM_FONT));
    GetTextMetricsA(dc_, &metrics);
  }
  ~TextMeter() {
    SelectObject(dc_, old);
    ReleaseDC(control, dc_);
  }
  TextMeter(const TextMeter&) = delete;
  TextMeter& operator=(const TextMeter&) = delete;

  // Width and height of text laid out as DrawText lays it out; a width
  // given with DT_WORDBREAK is the width to break in. A single line's width
  // ends where the ink of its last character ends: the blank the font
  // leaves after it may be clipped without cutting anything.
  SIZE measure(const std::string& text, UINT format, int width = 0) {
    RECT rect = {0, 0, width, 0};
    DrawTextA(dc_, text.c_str(), -1, &rect, format | DT_CALCRECT);
    SIZE size = {rect.right - rect.left, rect.bottom - rect.top};
    if ((format & DT_SINGLELINE) && !text.empty()) size.cx = inkWidth(text, format, size);
    return size;
  }
  int lineHeight() const { return metrics.tmHeight; }
  HDC dc() const { return dc_; }
  // Draws the line black on white and finds its last inked column.
  int inkWidth(const std::string& text, UINT format, SIZE size) {
    const int width = size.cx + 8, height = size.cy + 2;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(dc_);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldFont = SelectObject(memory, GetCurrentObject(dc_, OBJ_FONT));
    RECT all = {0, 0, width, height};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(memory, RGB(0, 0, 0));
    SetBkMode(memory, TRANSPARENT);
    DrawTextA(memory, text.c_str(), -1, &all, format & ~DT_CALCRECT);
    GdiFlush();
    int ink = 0;
    const uint32_t* pixels = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < height; ++y) {
      for (int x = ink; x < width; ++x) {
        if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF) ink = x + 1;
      }
    }
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return ink;
  }
  int zeroWidth() {
    SIZE size = {};
    GetTextExtentPoint32A(dc_, "0", 1, &size);
    return size.cx;
  }

 private:
  HWND control;
  HDC dc_;
  HGDIOBJ old;
  TEXTMETRICA metrics = {};
};

// Every visible descendant of a window, with whatever of its text or of
// itself does not fit: the text against the control's client area, the
// control against its parent's.
class CutFinder {
 public:
  std::vector<std::string> inspect(HWND top) {
    cuts.clear();
    EnumChildWindows(top, visit, reinterpret_cast<LPARAM>(this));
    return cuts;
  }

 private:
  static BOOL CALLBACK visit(HWND child, LPARAM self) {
    if (IsWindowVisible(child)) reinterpret_cast<CutFinder*>(self)->check(child);
    return TRUE;
  }

  void cut(HWND control, const std::string& text, const char* what, int need, int have) {
    cuts.push_back(className(control) + " " + std::to_string(GetDlgCtrlID(control)) + " \"" + text +
                   "\": " + what + " needs " + std::to_string(need) + ", has " +
                   std::to_string(have));
  }
  void fits(HWND control, const std::string& text, const char* what, int need, int have) {
    if (need > have) cut(control, text, what, need, have);
  }

  void check(HWND control) {
    RECT client;
    GetClientRect(control, &client);
    const std::string cls = className(control);
    const std::string text = windowText(control);
    const LONG style = GetWindowLongA(control, GWL_STYLE);

    // The control itself inside its parent's client area.
    HWND parent = GetParent(control);
    RECT area, bounds;
    GetClientRect(parent, &area);
    GetWindowRect(control, &bounds);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&bounds), 2);
    fits(control, text, "right edge in parent", bounds.right, area.right);
    fits(control, text, "bottom edge in parent", bounds.bottom, area.bottom);

    if (lstrcmpiA(cls.c_str(), "Button") == 0) {
      checkButton(control, text, style, client);
    } else if (lstrcmpiA(cls.c_str(), "Static") == 0) {
      if ((style & SS_TYPEMASK) == SS_ICON || text.empty()) return;
      TextMeter meter(control);
      const LONG type = style & SS_TYPEMASK;
      const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
      const UINT format = DT_EXPANDTABS | (wraps ? DT_WORDBREAK : DT_SINGLELINE) |
                          ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
      const SIZE size = meter.measure(text, format, client.right);
      fits(control, text, "width", size.cx, client.right);
      fits(control, text, "height", size.cy, client.bottom);
    } else if (lstrcmpiA(cls.c_str(), "Edit") == 0) {
      TextMeter meter(control);
      fits(control, text, "line height", meter.lineHeight(), client.bottom);
      if ((style & (ES_MULTILINE | ES_PASSWORD)) || text.empty()) return;
      const LRESULT margins = SendMessageA(control, EM_GETMARGINS, 0, 0);
      const SIZE size = meter.measure(text, DT_SINGLELINE | DT_NOPREFIX);
      fits(control, text, "width", size.cx + LOWORD(margins) + HIWORD(margins), client.right);
    } else if (lstrcmpiA(cls.c_str(), "ComboBox") == 0) {
      checkCombo(control);
    } else if (lstrcmpiA(cls.c_str(), WC_LISTVIEWA) == 0) {
      checkListView(control);
    } else if (lstrcmpiA(cls.c_str(), "ListBox") == 0) {
      checkListBox(control, client);
    } else if (lstrcmpiA(cls.c_str(), MONTHCAL_CLASSA) == 0) {
      // The calendar draws its own texts in the room it asks for.
      RECT least = {};
      SendMessageA(control, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&least));
      fits(control, "", "calendar width", least.right - least.left, client.right);
      fits(control, "", "calendar height", least.bottom - least.top, client.bottom);
    }
  }

  // A report list: each header and each cell in its column, with the room
  // the list leaves around a label (6 pixels each side at 96 DPI), and rows
  // as high as the font.
  void checkListView(HWND list) {
    const int padding = 12 * windowDpi(list) / 96;
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    const int columns = int(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    TextMeter headerMeter(header);
    TextMeter cellMeter(list);
    std::vector<int> widths;
    for (int i = 0; i < columns; ++i) {
      widths.push_back(int(SendMessageA(list, LVM_GETCOLUMNWIDTH, WPARAM(i), 0)));
      char text[256] = "";
      HDITEMA item = {};
      item.mask = HDI_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(header, HDM_GETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      fits(header, text, "column header",
           headerMeter.measure(text, DT_SINGLELINE | DT_NOPREFIX).cx + padding, widths.back());
    }
    RECT headerRect;
    GetClientRect(header, &headerRect);
    fits(header, "", "header height", headerMeter.lineHeight(), headerRect.bottom);
    const int rows = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
      RECT bounds = {};
      bounds.left = LVIR_BOUNDS;
      SendMessageA(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&bounds));
      fits(list, std::to_string(row), "row height", cellMeter.lineHeight(),
           bounds.bottom - bounds.top);
      for (int column = 0; column < columns; ++column) {
        char text[256] = "";
        LVITEMA cell = {};
        cell.iSubItem = column;
        cell.pszText = text;
        cell.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(row), reinterpret_cast<LPARAM>(&cell));
        if (text[0] == '\0') continue;
        fits(list, text, "cell", cellMeter.measure(text, DT_SINGLELINE | DT_NOPREFIX).cx + padding,
             widths[size_t(column)]);
      }
    }
  }

  // Each line within the box, one pixel of inset each side, and as high as
  // the font.
  void checkListBox(HWND box, const RECT& client) {
    TextMeter meter(box);
    fits(box, "", "item height", meter.lineHeight(),
         int(SendMessageA(box, LB_GETITEMHEIGHT, 0, 0)));
    const int count = int(SendMessageA(box, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[512] = "";
      SendMessageA(box, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      fits(box, text, "line width", meter.measure(text, DT_SINGLELINE | DT_NOPREFIX).cx + 2,
           client.right);
    }
  }

  void checkButton(HWND control, const std::string& text, LONG style, const RECT& client) {
    TextMeter meter(control);
    HTHEME theme = GetWindowTheme(control);
    const LONG type = style & BS_TYPEMASK;
    const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                     type == BS_3STATE || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
    if (box && theme) {
      // As a visual style draws it: the style's glyph, six pixels, then the
      // text inside the style's content margins, in the style's font when
      // it names one.
      const int part =
          (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) ? BP_RADIOBUTTON : BP_CHECKBOX;
      LOGFONTW themeFont = {};
      HFONT font = nullptr;
      if (SUCCEEDED(
              GetThemeFont(theme, meter.dc(), part, CBS_UNCHECKEDNORMAL, TMT_FONT, &themeFont))) {
        font = CreateFontIndirectW(&themeFont);
      }
      HGDIOBJ old = font ? SelectObject(meter.dc(), font) : nullptr;
      const SIZE size = meter.measure(text, DT_SINGLELINE);
      if (font) {
        SelectObject(meter.dc(), old);
        DeleteObject(font);
      }
      SIZE glyph = {13, 13};
      GetThemePartSize(theme, meter.dc(), part, CBS_UNCHECKEDNORMAL, nullptr, TS_DRAW, &glyph);
      RECT content = client;
      GetThemeBackgroundContentRect(theme, meter.dc(), part, CBS_UNCHECKEDNORMAL, &client,
                                    &content);
      fits(control, text, "glyph, gap and text", content.left + glyph.cx + 6 + size.cx,
           content.right);
      fits(control, text, "height", std::max<int>(glyph.cy, size.cy), client.bottom);
      return;
    }
    const SIZE size = meter.measure(text, DT_SINGLELINE);
    if (box) {
      // As the common controls draw it unstyled: the glyph, a gap of half a
      // digit, then the text one pixel in.
      const int glyph = 12 * windowDpi(control) / 96 + 1;
      const int gap = meter.zeroWidth() / 2;
      fits(control, text, "glyph, gap and text", glyph + gap + 1 + size.cx, client.right);
      fits(control, text, "height", std::max<int>(glyph, size.cy + 2), client.bottom);
    } else if (type == BS_GROUPBOX) {
      // The caption sits on the frame's top edge, indented; the controls
      // inside start below it.
      fits(control, text, "caption width", size.cx + 2 * meter.zeroWidth(), client.right);
      for (HWND inner = GetWindow(control, GW_CHILD); inner;
           inner = GetWindow(inner, GW_HWNDNEXT)) {
        RECT rect;
        GetWindowRect(inner, &rect);
        MapWindowPoints(HWND_DESKTOP, control, reinterpret_cast<POINT*>(&rect), 2);
        fits(inner, windowText(inner), "top below the group's caption", size.cy, rect.top);
      }
    } else {
      // Push buttons: the frame (or the style's content margins) around.
      RECT content = {2, 2, client.right - 2, client.bottom - 2};
      if (theme) {
        GetThemeBackgroundContentRect(theme, meter.dc(), BP_PUSHBUTTON, PBS_NORMAL, &client,
                                      &content);
      }
      fits(control, text, "width", size.cx, content.right - content.left);
      fits(control, text, "height", size.cy, content.bottom - content.top);
    }
  }

  void checkCombo(HWND combo) {
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(combo, &info)) {
      cut(combo, "", "combo box info", 1, 0);
      return;
    }
    TextMeter meter(combo);
    const int width = info.rcItem.right - info.rcItem.left;
    fits(combo, "", "item height", meter.lineHeight(), info.rcItem.bottom - info.rcItem.top);
    const int count = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char item[256] = "";
      SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
      // One pixel of the item's own inset on each side.
      fits(combo, item, "item width", meter.measure(item, DT_SINGLELINE | DT_NOPREFIX).cx + 2,
           width);
    }
  }

  std::vector<std::string> cuts;
};

HWND buddyOf(HWND control) {
  if (lstrcmpiA(className(control).c_str(), UPDOWN_CLASSA) != 0) return nullptr;
  return reinterpret_cast<HWND>(SendMessageA(control, UDM_GETBUDDY, 0, 0));
}

// Pairs of a window's visible children that cover each other; an up-down
// sits on its buddy's border by design.
std::vector<std::string> overlaps(HWND top) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(top, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child)) children.push_back(child);
  }
  std::vector<std::string> found;
  for (size_t i = 0; i < children.size(); ++i) {
    for (size_t j = i + 1; j < children.size(); ++j) {
      HWND a = children[i], b = children[j];
      if (buddyOf(a) == b || buddyOf(b) == a) continue;
      RECT ra, rb, both;
      GetWindowRect(a, &ra);
      GetWindowRect(b, &rb);
      if (IntersectRect(&both, &ra, &rb)) {
        found.push_back(std::to_string(GetDlgCtrlID(a)) + " \"" + windowText(a) + "\" overlaps " +
                        std::to_string(GetDlgCtrlID(b)) + " \"" + windowText(b) + "\"");
      }
    }
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

RECT rectIn(HWND top, HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The main window's descendants, in EnumChildWindows order, as the build
// before display scaling placed them at 96 DPI (window then 500 x 600),
// with the rows of the holiday rule, the week interval and the late limit
// since added at the grid's end and 末日 after day 31, which moved all under
// the grid 66 pixels down (window 500 x 666), and then Bcc under CC and the
// list of files to attach under the body (window 500 x 720): control id,
// left, top, width, height in the window's client area.
struct Placed {
  int id, x, y, width, height;
};
const Placed kRectsAt96[] = {
    {0, 5, 644, 482, 30},      {1208, 402, 649, 75, 20},  {1204, 322, 649, 75, 20},
    {1207, 242, 649, 75, 20},  {1206, 162, 649, 75, 20},  {0, 5, 401, 482, 238},
    {0, 5, 587, 482, 52},      {0, 407, 590, 80, 49},     {1230, 411, 615, 76, 23},
    {1229, 411, 590, 76, 23},  {1228, 60, 590, 342, 49},  {1025, 5, 590, 50, 49},
    {1205, 5, 480, 482, 102},  {0, 5, 401, 482, 74},      {0, 5, 455, 482, 17},
    {1203, 60, 455, 427, 17},  {1025, 5, 455, 50, 17},    {0, 5, 437, 482, 17},
    {1227, 60, 437, 427, 17},  {1025, 5, 437, 50, 17},    {0, 5, 419, 482, 17},
    {1202, 60, 419, 427, 17},  {1025, 5, 419, 50, 17},    {0, 5, 401, 482, 17},
    {1201, 60, 401, 427, 17},  {1025, 5, 401, 50, 17},    {0, 5, 5, 482, 391},
    {0, 5, 226, 482, 170},     {0, 5, 309, 482, 87},      {999, 5, 309, 482, 87},
    {1441, 435, 354, 40, 16},  {1440, 407, 354, 28, 16},  {1439, 379, 354, 28, 16},
    {1438, 351, 354, 28, 16},  {1437, 323, 354, 28, 16},  {1436, 295, 354, 28, 16},
    {1435, 267, 354, 28, 16},  {1434, 239, 354, 28, 16},  {1433, 211, 354, 28, 16},
    {1432, 183, 354, 28, 16},  {1431, 155, 354, 28, 16},  {1430, 127, 354, 28, 16},
    {1429, 99, 354, 28, 16},   {1428, 71, 354, 28, 16},   {1427, 43, 354, 28, 16},
    {1426, 15, 354, 28, 16},   {1425, 435, 331, 28, 16},  {1424, 407, 331, 28, 16},
    {1423, 379, 331, 28, 16},  {1422, 351, 331, 28, 16},  {1421, 323, 331, 28, 16},
    {1420, 295, 331, 28, 16},  {1419, 267, 331, 28, 16},  {1418, 239, 331, 28, 16},
    {1417, 211, 331, 28, 16},  {1416, 183, 331, 28, 16},  {1415, 155, 331, 28, 16},
    {1414, 127, 331, 28, 16},  {1413, 99, 331, 28, 16},   {1412, 71, 331, 28, 16},
    {1411, 43, 331, 28, 16},   {1410, 15, 331, 28, 16},   {0, 5, 267, 482, 42},
    {999, 5, 267, 482, 42},    {1406, 255, 288, 40, 18},  {1405, 215, 288, 40, 18},
    {1404, 175, 288, 40, 18},  {1403, 135, 288, 40, 18},  {1402, 95, 288, 40, 18},
    {1401, 55, 288, 40, 18},   {1400, 15, 288, 40, 18},   {0, 5, 226, 482, 41},
    {999, 5, 226, 482, 41},    {1461, 323, 248, 28, 16},  {1460, 295, 248, 28, 16},
    {1459, 267, 248, 28, 16},  {1458, 239, 248, 28, 16},  {1457, 211, 248, 28, 16},
    {1456, 183, 248, 28, 16},  {1455, 155, 248, 28, 16},  {1454, 127, 248, 28, 16},
    {1453, 99, 248, 28, 16},   {1452, 71, 248, 28, 16},   {1451, 43, 248, 28, 16},
    {1450, 15, 248, 28, 16},   {0, 5, 5, 482, 221},       {0, 250, 203, 237, 21},
    {1025, 283, 203, 200, 20}, {1226, 250, 203, 30, 20},  {1025, 5, 203, 237, 21},
    {1225, 250, 181, 237, 23}, {1025, 5, 181, 237, 21},   {1224, 250, 159, 237, 23},
    {1025, 5, 159, 237, 21},   {1223, 250, 137, 237, 23}, {1025, 5, 137, 237, 21},
    {1222, 250, 115, 237, 23}, {1025, 5, 115, 237, 21},   {0, 250, 93, 237, 21},
    {1025, 329, 93, 20, 20},   {1221, 301, 93, 25, 20},   {1025, 278, 93, 20, 20},
    {1220, 250, 93, 25, 20},   {1025, 5, 93, 237, 21},    {0, 250, 71, 237, 21},
    {1025, 391, 71, 20, 20},   {1217, 365, 71, 23, 20},   {1025, 342, 71, 20, 20},
    {1216, 316, 71, 23, 20},   {1025, 293, 71, 20, 20},   {1215, 250, 71, 40, 20},
    {1025, 5, 71, 237, 21},    {0, 250, 49, 237, 21},     {1025, 391, 49, 20, 20},
    {1213, 365, 49, 23, 20},   {1025, 342, 49, 20, 20},   {1212, 316, 49, 23, 20},
    {1025, 293, 49, 20, 20},   {1211, 250, 49, 40, 20},   {1025, 5, 49, 237, 21},
    {1218, 250, 27, 237, 21},  {1025, 5, 27, 237, 21},    {1219, 250, 5, 237, 23},
    {1000, 5, 5, 237, 21},
};

BOOL CALLBACK collect(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

class ScaledWindowsTest : public MainWindowFixture {
 public:
  // The main window with the real dialogs, about box and message boxes, a
  // saved list with long entries (and whatever `more` adds), shown.
  void startShown(const std::function<void(SettingsStore&)>& more = nullptr) {
    seedSaveFile([&more](SettingsStore& store) {
      auto wide = validSetting("月末の報告（営業部）", "今月の売上報告書");
      wide->startDate = 20261231;
      wide->endDate = 20381231;
      wide->sendTimes[0] = 2359;
      wide->dayMask = 0x7FFFFFFF;
      wide->operation = MailSetting::Xor;
      wide->flags |= MailSetting::SendUnsent;
      wide->to = std::string("somebody.with.a.long.name@example.co.jp");
      store.setSlot(0, std::move(wide));
      store.setSlot(19, validSetting("二十番目の設定の名前", "s"));
      BusinessDays days;
      days.companyHolidays = {{20271229, 20280103}, {20270811, 20270811}};
      days.extraHolidays = {20270506};
      days.notHolidays = {20270923};
      store.setBusinessDays(days);
      if (more) more(store);
    });
    build(MainWindowServices{realBoxes, files, clock, sender, realDialogs, shell, realAbout, runKey,
                             credentials, directory + "\\zendrik.exe"});
    ASSERT_EQ(window->startUp(GetModuleHandleA(nullptr)), 0);
    command(IDM_RESTORE);
    pumpMessages();
  }

  // What a modal window shows, measured and (at 96 and 144 DPI) photographed
  // while the command that opened it waits; then closed.
  std::vector<std::string> inspectModal(int probeId, const char* shotName,
                                        const std::function<void()>& open) {
    std::vector<std::string> cuts;
    ModalScript script(probeId, [&](HWND dialog) {
      cuts = CutFinder().inspect(dialog);
      for (const std::string& overlap : overlaps(dialog)) cuts.push_back(overlap);
      photograph(dialog, shotName);
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    open();
    EXPECT_TRUE(script.ran) << shotName;
    EXPECT_FALSE(script.forcedClose) << shotName;
    return cuts;
  }

  Win32MessageBoxes realBoxes;
  Win32DialogRunner realDialogs;
  PimbrelAboutBox realAbout;
};

TEST_F(ScaledWindowsTest, PrefixScaleIsTheWindowsScale) {
  startShown();
  const int dpi = windowDpi(window->getHwnd());
  if (expectedDpi() != 0) EXPECT_EQ(dpi, expectedDpi());
  EXPECT_EQ(window->getDpi(), dpi);
  // The fonts, the fixed sizes and the icons follow it.
  LOGFONTA font = {};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(form().enableBox->getHwnd(), WM_GETFONT, 0, 0)),
             sizeof font, &font);
  EXPECT_EQ(font.lfHeight, QorWindow::scaleForDpi(15, dpi));
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(form().dayBoxes[0]->getHwnd(), WM_GETFONT, 0, 0)),
             sizeof font, &font);
  EXPECT_EQ(font.lfHeight, QorWindow::scaleForDpi(10, dpi));
  RECT outer;
  GetWindowRect(window->getHwnd(), &outer);
  EXPECT_EQ(outer.right - outer.left, QorWindow::scaleForDpi(500, dpi));
  EXPECT_EQ(outer.bottom - outer.top, QorWindow::scaleForDpi(720, dpi));
  EXPECT_EQ(rectIn(window->getHwnd(), form().okButton->getHwnd()).right -
                rectIn(window->getHwnd(), form().okButton->getHwnd()).left,
            QorWindow::scaleForDpi(75, dpi));

  const struct {
    HICON icon;
    int size;
  } icons[] = {
      {reinterpret_cast<HICON>(SendMessageA(window->getHwnd(), WM_GETICON, ICON_SMALL, 0)),
       systemMetric(SM_CXSMICON, dpi)},
      {reinterpret_cast<HICON>(SendMessageA(window->getHwnd(), WM_GETICON, ICON_BIG, 0)),
       systemMetric(SM_CXICON, dpi)},
      {trayCalls().at(0).icon, GetSystemMetrics(SM_CXSMICON)},
  };
  for (const auto& expected : icons) {
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(expected.icon, &info));
    BITMAP bitmap = {};
    GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, expected.size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
}

TEST_F(ScaledWindowsTest, MainWindowCutsNoText) {
  startShown();
  EXPECT_EQ(joined(CutFinder().inspect(window->getHwnd())), "");
  photograph(window->getHwnd(), "main");
}

TEST_F(ScaledWindowsTest, AtNinetySixDpiTheMainWindowKeepsItsPlaces) {
  startShown();
  HWND hwnd = window->getHwnd();
  if (windowDpi(hwnd) != 96) GTEST_SKIP() << "the table is for 96 DPI";
  std::vector<HWND> children;
  EnumChildWindows(hwnd, collect, reinterpret_cast<LPARAM>(&children));
  const size_t count = sizeof kRectsAt96 / sizeof kRectsAt96[0];
  ASSERT_EQ(children.size(), count);
  for (size_t i = 0; i < count; ++i) {
    const Placed& e = kRectsAt96[i];
    const RECT r = rectIn(hwnd, children[i]);
    EXPECT_EQ(GetDlgCtrlID(children[i]), e.id) << i;
    EXPECT_EQ((std::vector<long>{r.left, r.top, r.right - r.left, r.bottom - r.top}),
              (std::vector<long>{e.x, e.y, e.width, e.height}))
        << "child " << i << " id " << e.id;
  }
}

// The system moves the window to a monitor of another scale: it hands over
// the new DPI and a rectangle; the form takes new fonts and lays out anew,
// and moving back restores every place.
TEST_F(ScaledWindowsTest, DpiChangedMessageRescalesAndComesBack) {
  startShown();
  HWND hwnd = window->getHwnd();
  const int dpi = windowDpi(hwnd);
  // Upwards: Wine keeps drawing check box glyphs at the prefix's DPI, which
  // would not fit a layout for a smaller one.
  const int other = dpi == 192 ? 240 : dpi * 3 / 2;  // 240: still on the screen
  RECT original;
  GetWindowRect(hwnd, &original);
  std::vector<RECT> before;
  for (int i = 0; i < MainForm::kFocusChainLength; ++i)
    before.push_back(rectIn(hwnd, form().focusChainAt(i)->getHwnd()));

  RECT suggested = {40, 30, 40 + QorWindow::scaleForDpi(500, other),
                    30 + QorWindow::scaleForDpi(720, other)};
  SendMessageA(hwnd, WM_DPICHANGED, MAKEWPARAM(other, other), reinterpret_cast<LPARAM>(&suggested));
  pumpMessages();
  RECT now;
  GetWindowRect(hwnd, &now);
  EXPECT_EQ((std::vector<long>{now.left, now.top, now.right, now.bottom}),
            (std::vector<long>{suggested.left, suggested.top, suggested.right, suggested.bottom}));
  EXPECT_EQ(window->getDpi(), other);
  LOGFONTA font = {};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(form().okButton->getHwnd(), WM_GETFONT, 0, 0)),
             sizeof font, &font);
  EXPECT_EQ(font.lfHeight, QorWindow::scaleForDpi(15, other));
  const RECT ok = rectIn(hwnd, form().okButton->getHwnd());
  EXPECT_EQ(ok.right - ok.left, QorWindow::scaleForDpi(75, other));
  EXPECT_EQ(ok.bottom - ok.top, QorWindow::scaleForDpi(20, other));
  EXPECT_EQ(joined(CutFinder().inspect(hwnd)), "");

  RECT back = original;
  SendMessageA(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&back));
  pumpMessages();
  for (int i = 0; i < MainForm::kFocusChainLength; ++i) {
    const RECT r = rectIn(hwnd, form().focusChainAt(i)->getHwnd());
    EXPECT_TRUE(EqualRect(&r, &before[i])) << "control " << i << " of the Tab chain";
  }
}

TEST_F(ScaledWindowsTest, SettingsDialogCutsNoText) {
  startShown();
  const std::vector<std::string> cuts =
      inspectModal(IDC_MAIL_ADDRESS, "settings", [&] { command(IDM_OPTIONS); });
  EXPECT_EQ(joined(cuts), "");
}

TEST_F(ScaledWindowsTest, BusinessDaysDialogCutsNoText) {
  startShown();
  const std::vector<std::string> cuts =
      inspectModal(IDC_BD_COMPANY_LIST, "businessdays", [&] { command(IDM_BUSINESS_DAYS); });
  EXPECT_EQ(joined(cuts), "");
}

// The longest texts the list's columns take: a moved send, every file a
// setting carries, a sent-early and a skipped one, long names and subjects;
// and settings that never send below. Seen from 2005/06/01.
void longestPlan(SettingsStore& store) {
  auto moved = validSetting("土曜に当たる月例報告の送信", "【重要】今月の売上報告書と来月の予定表");
  moved->dayMask = 1u << 17;  // the 18th: a Saturday in June 2005
  moved->weekMask = 0;
  moved->holidayRule = MailSetting::HolidayPrevious;
  moved->sendTimes[0] = 2359;
  for (int i = 0; i < MailSetting::MaxAttachments; ++i)
    moved->attachments.push_back("C:\\報告\\" + std::to_string(i) + ".xlsx");
  store.setSlot(1, std::move(moved));
  store.setSlot(2, validSetting("朝会の連絡", "{yyyy年m月d日（aaa）}の朝会"));
  store.setSlot(3, validSetting("月の選ばれていない設定の名前", "s"));
  store.slot(3)->monthMask = 0;
  store.setSlot(4, validSetting("有効期間の終わった古い設定", "s"));
  store.slot(4)->endDate = 20050531;
  // 2006/01/01 has four names.
  BusinessDays days = store.businessDays();
  days.yearEnd = true;
  days.companyHolidays.push_back({20051229, 20060103});
  days.extraHolidays.push_back(20060101);
  store.setBusinessDays(days);
}

// What the calendar tells when the user picks `date`.
void pickDay(HWND plan, int32_t date) {
  NMSELCHANGE pick = {};
  pick.nmhdr.hwndFrom = GetDlgItem(plan, IDC_PLAN_CALENDAR);
  pick.nmhdr.idFrom = IDC_PLAN_CALENDAR;
  pick.nmhdr.code = MCN_SELECT;
  pick.stSelStart.wYear = WORD(date / 10000);
  pick.stSelStart.wMonth = WORD(date / 100 % 100);
  pick.stSelStart.wDay = WORD(date % 100);
  pick.stSelEnd = pick.stSelStart;
  SendMessageA(plan, WM_NOTIFY, IDC_PLAN_CALENDAR, reinterpret_cast<LPARAM>(&pick));
}

// Marks go with the list saved, so they come after the seed file's new list.
void markLongestStates(SettingsStore& store) {
  OccurrenceMarks marks;
  marks.set({2, 20050601, 930, OccurrenceMarks::SentEarly});
  marks.set({2, 20050602, 930, OccurrenceMarks::Skipped});
  store.setMarks(marks);
}

// The window a modeless command opens: every text in its place, no two
// controls on each other; at 96 and 144 DPI a screenshot.
std::vector<std::string> inspectPlan(HWND plan, const char* shotName) {
  std::vector<std::string> cuts = CutFinder().inspect(plan);
  for (const std::string& overlap : overlaps(plan)) cuts.push_back(overlap);
  photograph(plan, shotName);
  return cuts;
}

TEST_F(ScaledWindowsTest, SendPlanWindowCutsNoText) {
  startShown(longestPlan);
  markLongestStates(window->store());
  command(IDM_SEND_PLAN);
  ASSERT_NE(window->planWindow(), nullptr);
  HWND plan = window->planWindow()->hwnd();
  EXPECT_EQ(window->planWindow()->chosenDate(), 0);
  HWND list = GetDlgItem(plan, IDC_PLAN_LIST);
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 45);
  char state[64] = "";
  LVITEMA cell = {};
  cell.iSubItem = 4;
  cell.pszText = state;
  cell.cchTextMax = sizeof state;
  SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&cell));
  EXPECT_STREQ(state, "送信済み（早め）");
  // The two of longestPlan, and the main window's first, which starts in 2026.
  EXPECT_EQ(SendMessageA(GetDlgItem(plan, IDC_PLAN_NEVER), LB_GETCOUNT, 0, 0), 3);
  RECT outer;
  GetWindowRect(plan, &outer);
  const int dpi = windowDpi(plan);
  EXPECT_EQ(outer.right - outer.left, QorWindow::scaleForDpi(SendPlanWindow::DefaultWidth, dpi));
  EXPECT_EQ(outer.bottom - outer.top, QorWindow::scaleForDpi(SendPlanWindow::DefaultHeight, dpi));
  LOGFONTA font = {};
  GetObjectA(
      reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(plan, IDC_PLAN_LIST), WM_GETFONT, 0, 0)),
      sizeof font, &font);
  EXPECT_EQ(font.lfHeight, QorWindow::scaleForDpi(15, dpi));
  EXPECT_EQ(joined(inspectPlan(plan, "sendplan")), "");
  // At its least size too, with the longest heading.
  SetWindowPos(plan, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
  pickDay(plan, 20060101);
  char heading[256] = "";
  GetWindowTextA(GetDlgItem(plan, IDC_PLAN_HEADING), heading, sizeof heading);
  EXPECT_STREQ(heading,
               "2006/01/01(日)　休日: 元日、年末年始、会社の休日、休日　送信予定はありません");
  EXPECT_EQ(joined(inspectPlan(plan, "sendplan-least")), "");
}

// Moved to a monitor of another scale and back: new fonts, every text in
// its place there, and the same places again at the first scale.
TEST_F(ScaledWindowsTest, SendPlanWindowFollowsADpiChange) {
  startShown(longestPlan);
  markLongestStates(window->store());
  command(IDM_SEND_PLAN);
  ASSERT_NE(window->planWindow(), nullptr);
  HWND plan = window->planWindow()->hwnd();
  const int dpi = windowDpi(plan);
  const int other = dpi == 192 ? 240 : dpi * 3 / 2;
  RECT original;
  GetWindowRect(plan, &original);
  std::vector<HWND> children;
  EnumChildWindows(plan, collect, reinterpret_cast<LPARAM>(&children));
  std::vector<RECT> before;
  for (HWND child : children) before.push_back(rectIn(plan, child));

  // Narrower than it opened: 250 % of the default would not fit the screen.
  RECT suggested = {20, 20, 20 + QorWindow::scaleForDpi(960, other),
                    20 + QorWindow::scaleForDpi(SendPlanWindow::DefaultHeight, other)};
  SendMessageA(plan, WM_DPICHANGED, MAKEWPARAM(other, other), reinterpret_cast<LPARAM>(&suggested));
  pumpMessages();
  RECT now;
  GetWindowRect(plan, &now);
  EXPECT_TRUE(EqualRect(&now, &suggested));
  LOGFONTA font = {};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(plan, IDCANCEL), WM_GETFONT, 0, 0)),
             sizeof font, &font);
  EXPECT_EQ(font.lfHeight, QorWindow::scaleForDpi(15, other));
  EXPECT_EQ(joined(CutFinder().inspect(plan)), "");
  EXPECT_EQ(joined(overlaps(plan)), "");

  SendMessageA(plan, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&original));
  pumpMessages();
  for (size_t i = 0; i < children.size(); ++i) {
    const RECT r = rectIn(plan, children[i]);
    EXPECT_TRUE(EqualRect(&r, &before[i])) << "control " << GetDlgCtrlID(children[i]);
  }
  EXPECT_EQ(joined(CutFinder().inspect(plan)), "");
}

TEST_F(ScaledWindowsTest, VersionDialogCutsNoText) {
  startShown();
  const std::vector<std::string> cuts =
      inspectModal(IDC_VERSION_LINK, "version", [&] { command(IDM_VERSION); });
  EXPECT_EQ(joined(cuts), "");
}

}  // namespace
