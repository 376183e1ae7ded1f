#pragma once
#include "tarvia.h"
#include "QorButton.h"

// A push button sized from its caption; its callback runs only for
// notifications carrying its own identifier.
class TARVIA_API QorPushButton : public QorButton {
 public:
  QorPushButton(HWND parent, const char* text, int id, DWORD exStyle, DWORD style);
  QorPushButton(const QorPushButton&) = delete;
  QorPushButton& operator=(const QorPushButton&) = delete;
  virtual ~QorPushButton();

  static QorPushButton* create(HWND parent, const char* text, int id);

  // The explicit preferred size when set, else (12 x text bytes + 10, 30).
  virtual void getPreferredSize(QorDimension& size) const;

 protected:
  virtual LRESULT wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam);
};
