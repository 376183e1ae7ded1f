#pragma once
#include "tarvia.h"
#include "QorWindow.h"

// Single-line edit control. Its limit counts Shift_JIS bytes, as the text
// is stored, although the control itself counts UTF-16 units.
class TARVIA_API QorTextField : public QorWindow {
 public:
  // A limit of 0 or more is sent to the control as its text limit.
  QorTextField(HWND parent, const char* text, int id, DWORD exStyle, DWORD style, int limit);
  QorTextField(const QorTextField&) = delete;
  QorTextField& operator=(const QorTextField&) = delete;
  virtual ~QorTextField();

  static QorTextField* create(HWND parent, const char* text, int id);

  // A negative limit is only stored; the control keeps its own.
  void setLimit(int limit);
  // The last limit given, not the control's.
  int getLimit() const;
  // From now on the control accepts digits only.
  void setNumberInputField();

  // Tab into the field selects its whole text.
  virtual void wm_char_focus_move();

  // Trims an edit's text to `bytes` of Shift_JIS (a character code page 932
  // lacks counts as its 〓), taking back the characters just before the
  // caret, which are those typed or pasted last; true when it did.
  static bool keepWithinBytes(HWND edit, int bytes);

 protected:
  virtual LRESULT wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam);
  void setDefaultLayoutManager();

 private:
  int limit;
};
