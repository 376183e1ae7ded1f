/*
 * Extends the single-line field into a multi-line edit that remembers its selection: wm_killfocus
 * reads it into selStart and selEnd, and wm_char_focus_move sends them back with EM_SETSEL instead
 * of selecting all.
 */
#include "QorTextArea.h"

#include <new>

QorTextArea::QorTextArea(HWND parent, const char* text, int id, DWORD exStyle, DWORD style,
                         int limit)
    : QorTextField(
          parent, text, id, exStyle,
          style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | ES_WANTRETURN | ES_AUTOVSCROLL | ES_MULTILINE,
          limit) {
  // Starts with no saved selection, so the first Tab in only drops any selection.
  resetCurPos();
}

QorTextArea::~QorTextArea() {}

QorTextArea* QorTextArea::create(HWND parent, const char* text, int id) {
  return new (std::nothrow) QorTextArea(parent, text, id, 0, 0, -1);
}

void QorTextArea::setCurPos(DWORD start, DWORD end) {
  selStart = start;
  selEnd = end;
}

void QorTextArea::resetCurPos() { setCurPos(0xFFFFFFFF, 0xFFFFFFFF); }

void QorTextArea::wm_char_focus_move() {
  QorSendMessage(EM_SETSEL, selStart, static_cast<LPARAM>(selEnd));
}

LRESULT QorTextArea::wm_killfocus(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  DWORD start = 0;
  DWORD end = 0;
  // Reads the selection before the base handler runs.
  QorSendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  selStart = start;
  selEnd = end;
  return QorWindow::wm_killfocus(hwnd, wParam, lParam);
}
