/*
 * A QorButton preset as a visible clipping child; create adds no extra styles, and preferred size
 * and command filtering use the same base helpers as the label.
 */
#include "QorPushButton.h"

#include <new>

QorPushButton::QorPushButton(HWND parent, const char* text, int id, DWORD exStyle, DWORD style)
    : QorButton(parent, text, exStyle,
                style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, id, 0, nullptr) {
}

QorPushButton::~QorPushButton() {}

QorPushButton* QorPushButton::create(HWND parent, const char* text, int id) {
  return new (std::nothrow) QorPushButton(parent, text, id, 0, 0);
}

void QorPushButton::getPreferredSize(QorDimension& size) const { getTextPreferredSize(size); }

LRESULT QorPushButton::wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return filterOwnCommand(hwnd, wParam, lParam);
}
