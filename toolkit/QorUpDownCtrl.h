#pragma once
#include "tarvia.h"
#include "QorWindow.h"

// Spin control (common controls' up-down class) attached to a buddy window.
// Needs the common controls initialised (InitCommonControlsEx) beforehand.
class TARVIA_API QorUpDownCtrl : public QorWindow {
 public:
  QorUpDownCtrl(HWND parent, const char* text, DWORD exStyle, DWORD style, int id, HWND buddy,
                int registerClass, HINSTANCE instance);
  QorUpDownCtrl(const QorUpDownCtrl&) = delete;
  QorUpDownCtrl& operator=(const QorUpDownCtrl&) = delete;
  virtual ~QorUpDownCtrl();

  // first is the low word (the control's upper limit), second the high
  // word (its lower limit).
  LRESULT setRange(int first, int second);
  LRESULT setPosition(int position);

 private:
  int id;
};
