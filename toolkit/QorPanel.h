#pragma once
#include "tarvia.h"
#include "QorWindow.h"

// The toolkit's general container, a "pxclass" window. The class must be
// registered already (by the first toolkit window built with registerClass).
class TARVIA_API QorPanel : public QorWindow {
 public:
  QorPanel(HWND parent, DWORD exStyle, DWORD style, HMENU menu);
  QorPanel(const QorPanel&) = delete;
  QorPanel& operator=(const QorPanel&) = delete;
  virtual ~QorPanel();

  static QorPanel* create(HWND parent, DWORD exStyle, DWORD style, HMENU menu);
};
