/*
 * Creates a visible child of the toolkit's "pxclass" class with an empty title, passing the
 * caller's menu argument through unchanged.
 */
#include "QorPanel.h"

#include <new>

QorPanel::QorPanel(HWND parent, DWORD exStyle, DWORD style, HMENU menu)
    : QorWindow(parent, "pxclass", "", exStyle,
                style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, menu, 0,
                nullptr) {}

QorPanel::~QorPanel() {}

QorPanel* QorPanel::create(HWND parent, DWORD exStyle, DWORD style, HMENU menu) {
  return new (std::nothrow) QorPanel(parent, exStyle, style, menu);
}
