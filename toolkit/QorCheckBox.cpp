/*
 * Creates an automatic check box button and reads or sets its check mark by sending BM_GETCHECK
 * and BM_SETCHECK to the native control, keeping no state of its own.
 */
#include "QorCheckBox.h"

#include <new>

// BS_AUTOCHECKBOX makes the control toggle itself when clicked.
QorCheckBox::QorCheckBox(HWND parent, const char* text, int id, DWORD exStyle, DWORD style)
    : QorButton(parent, text, exStyle, style | WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, id, 0,
                nullptr) {}

QorCheckBox::~QorCheckBox() {}

QorCheckBox* QorCheckBox::create(HWND parent, const char* text, int id, DWORD exStyle,
                                 DWORD style) {
  return new (std::nothrow) QorCheckBox(parent, text, id, exStyle, style);
}

// Sends 1 for checked and 0 for unchecked, matching BST_CHECKED and BST_UNCHECKED.
void QorCheckBox::setState(bool on) { QorSendMessage(BM_SETCHECK, on ? 1 : 0, 0); }

bool QorCheckBox::getState() { return QorSendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED; }

LRESULT QorCheckBox::wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return filterOwnCommand(hwnd, wParam, lParam);
}
