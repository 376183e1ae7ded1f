#pragma once
// Shared fixture pieces for the control and layout tests: a hidden top-level
// "pxclass" window (which also registers the class panels need), the common
// controls, and bounds read back from the platform.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <ostream>

#include <gtest/gtest.h>

#include "QorLayoutManager.h"
#include "QorPanel.h"
#include "QorWindow.h"

namespace testhost {

// One per test process: the class can be registered only once.
inline QorWindow* host() {
  static QorWindow* window = [] {
    INITCOMMONCONTROLSEX init = {sizeof(INITCOMMONCONTROLSEX),
                                 ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&init);
    QorWindow* w = new QorWindow(nullptr, "pxclass", "test host", 0, WS_OVERLAPPEDWINDOW, nullptr,
                                 1, GetModuleHandleA(nullptr));
    w->setBounds(0, 0, 640, 480);
    return w;
  }();
  return window;
}

// A container under the host with the given layout (freed with it).
inline QorPanel* container(QorLayoutManager* layout) {
  QorPanel* panel = QorPanel::create(host()->getHwnd(), 0, 0, nullptr);
  if (layout != nullptr) {
    layout->setFree(true);
    panel->setLayout(layout);
  }
  return panel;
}

// A plain child block with an explicit preferred size, owned by its parent.
inline QorPanel* block(int width, int height) {
  QorPanel* panel = QorPanel::create(host()->getHwnd(), 0, 0, nullptr);
  panel->setPreferredSize(width, height);
  panel->setFree(true);
  return panel;
}

struct Bounds {
  int x, y, width, height;
  bool operator==(const Bounds& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Bounds& b) {
  return out << "(" << b.x << ", " << b.y << ", " << b.width << " x " << b.height << ")";
}

// Position in the native parent's client area and outer size, as the
// platform reports them.
inline Bounds boundsOf(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return Bounds{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

inline Bounds boundsOf(QorWindow* window) { return boundsOf(window->getHwnd()); }

// The *CodePage* suites also run as on an English system (see
// zendrik_add_cp1252_run), which a run that silently kept the Japanese code
// page would not test: that run names the code page it must have.
inline ::testing::AssertionResult systemCodePageAsAsked() {
  const char* asked = std::getenv("ZENDRIK_SYSTEM_CODE_PAGE");
  if (asked == nullptr || GetACP() == std::strtoul(asked, nullptr, 10)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "system code page " << GetACP() << ", asked " << asked;
}

}  // namespace testhost
