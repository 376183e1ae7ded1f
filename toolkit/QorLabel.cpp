/*
 * Wraps a Win32 STATIC control as a toolkit window: the constructor creates a visible child whose
 * control identifier travels in the menu-handle argument, and sizing and command handling go to
 * shared base helpers.
 */
#include "QorLabel.h"

#include <new>

QorLabel::QorLabel(HWND parent, const char* text, DWORD style, int id)
    : QorWindow(parent, "STATIC", text, 0,
                style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), 0, nullptr) {}

QorLabel::~QorLabel() {}

QorLabel* QorLabel::create(HWND parent, const char* text, DWORD style, int id) {
  // Yields null when allocation fails instead of throwing.
  return new (std::nothrow) QorLabel(parent, text, style, id);
}

void QorLabel::getPreferredSize(QorDimension& size) const { getTextPreferredSize(size); }

LRESULT QorLabel::wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return filterOwnCommand(hwnd, wParam, lParam);
}

// The base constructor already installed the flow layout.
void QorLabel::setDefaultLayoutManager() {}
