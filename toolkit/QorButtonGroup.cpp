/*
 * Builds a titled group box as two windows: a plain "pxclass" container that owns the children for
 * layout, and a BS_GROUPBOX button frame inside it that becomes their native parent. add, setFont
 * and wm_size each forward to the frame after the base behaviour, keeping children drawn inside
 * the box and the box the size of the group. Every method checks the frame for null, so a failed
 * frame allocation leaves a working but unframed container.
 */
#include "QorButtonGroup.h"

#include <new>

#include "QorButton.h"

QorButtonGroup::QorButtonGroup(HWND parent, const char* className, const char* caption, int id,
                               DWORD exStyle, DWORD style)
    : QorWindow(parent, "pxclass", "", 0, WS_CHILD | WS_VISIBLE, nullptr, 0, nullptr),
      frame(nullptr) {
  // The caller's caption, id and styles go to the frame, not to the group window, whose class and
  // style are fixed.
  frame = new (std::nothrow)
      QorButton(getHwnd(), caption, exStyle,
                style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | BS_GROUPBOX, id,
                0, nullptr);
  if (frame != nullptr) frame->setEyec("bgroup-g");
}

// The frame goes first: destroying its native window takes the children's
// native windows along, and the base destructor then deletes their objects.
QorButtonGroup::~QorButtonGroup() {
  delete frame;
  frame = nullptr;
}

QorButtonGroup* QorButtonGroup::create(HWND parent, const char* className, const char* caption) {
  // Groups built through create all carry identifier 999 and no extra styles.
  return new (std::nothrow) QorButtonGroup(parent, className, caption, 999, 0, 0);
}

void QorButtonGroup::setFont(HFONT font) {
  // The frame draws the caption, so it needs the font as well.
  QorWindow::setFont(font);
  if (frame != nullptr) frame->setFont(font);
}

void QorButtonGroup::add(QorWindow* child, const char* name, int index) {
  QorWindow::add(child, name, index);
  // Runs after the base add, so the group owns the child for layout while the frame becomes its
  // native parent.
  if (frame != nullptr && child != nullptr) SetParent(child->getHwnd(), frame->getHwnd());
}

LRESULT QorButtonGroup::wm_size(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // LOWORD and HIWORD of a WM_SIZE lParam are the new client width and height, so the frame always
  // fills the group.
  if (frame != nullptr) frame->setBounds(0, 0, LOWORD(lParam), HIWORD(lParam));
  return QorWindow::wm_size(hwnd, wParam, lParam);
}
