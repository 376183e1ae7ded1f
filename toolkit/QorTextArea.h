#pragma once
#include <cstdint>

#include "tarvia.h"
#include "QorTextField.h"

// Multi-line edit control that keeps its selection across focus changes:
// saved when the focus leaves, restored when Tab brings it back.
class TARVIA_API QorTextArea : public QorTextField {
 public:
  QorTextArea(HWND parent, const char* text, int id, DWORD exStyle, DWORD style, int limit);
  QorTextArea(const QorTextArea&) = delete;
  QorTextArea& operator=(const QorTextArea&) = delete;
  virtual ~QorTextArea();

  static QorTextArea* create(HWND parent, const char* text, int id);

  // Stores the selection to restore; the control is not touched.
  void setCurPos(DWORD start, DWORD end);
  // Forgets the saved selection: restoring then only drops any selection
  // and leaves the caret where it is.
  void resetCurPos();

  virtual void wm_char_focus_move();

 protected:
  virtual LRESULT wm_killfocus(HWND hwnd, WPARAM wParam, LPARAM lParam);

 private:
  uint32_t selStart;
  uint32_t selEnd;
};
