#include "QorTextField.h"

#include <new>

QorTextField::QorTextField(HWND parent, const char* text, int id, DWORD exStyle, DWORD style,
                           int limit)
    : QorWindow(parent, "EDIT", text, exStyle | WS_EX_CLIENTEDGE,
                style | WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), 0, nullptr),
      limit(limit) {
  if (limit >= 0) QorSendMessage(EM_LIMITTEXT, limit, 0);
}

QorTextField::~QorTextField() {}

QorTextField* QorTextField::create(HWND parent, const char* text, int id) {
  return new (std::nothrow) QorTextField(parent, text, id, 0, 0, -1);
}

void QorTextField::setLimit(int limit) {
  if (limit >= 0) QorSendMessage(EM_LIMITTEXT, limit, 0);
  this->limit = limit;
}

int QorTextField::getLimit() const { return limit; }

void QorTextField::setNumberInputField() { addWindowLong(GWL_STYLE, ES_NUMBER); }

void QorTextField::wm_char_focus_move() { QorSendMessage(EM_SETSEL, 0, -1); }

LRESULT QorTextField::wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return filterOwnCommand(hwnd, wParam, lParam);
}

// The base constructor already installed the flow layout.
void QorTextField::setDefaultLayoutManager() {}
