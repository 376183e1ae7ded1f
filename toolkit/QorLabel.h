#pragma once
#include "tarvia.h"
#include "QorWindow.h"

// Static text, sized from its text like a push button.
class TARVIA_API QorLabel : public QorWindow {
 public:
  QorLabel(HWND parent, const char* text, DWORD style, int id);
  QorLabel(const QorLabel&) = delete;
  QorLabel& operator=(const QorLabel&) = delete;
  virtual ~QorLabel();

  static QorLabel* create(HWND parent, const char* text, DWORD style, int id);

  // The explicit preferred size when set, else (12 x text bytes + 10, 30).
  virtual void getPreferredSize(QorDimension& size) const;

 protected:
  virtual LRESULT wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam);
  void setDefaultLayoutManager();
};
