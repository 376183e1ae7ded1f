#include "QorTextField.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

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
  // Before the control shows the change: a Unicode edit's own limit lets
  // twice as many bytes of Japanese in.
  if (HIWORD(wParam) == EN_UPDATE && getHwnd() != nullptr && limit >= 0 &&
      reinterpret_cast<HWND>(lParam) == getHwnd())
    keepWithinBytes(getHwnd(), limit);
  return filterOwnCommand(hwnd, wParam, lParam);
}

namespace {

// Shift_JIS bytes of the character at text[i] and its UTF-16 units.
int bytesAt(const std::wstring& text, size_t i, size_t* units) {
  const wchar_t c = text[i];
  *units = 1;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF) {
    *units = 2;
    return 2;
  }
  return c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2;
}

}  // namespace

bool QorTextField::keepWithinBytes(HWND edit, int bytes) {
  const int length = GetWindowTextLengthW(edit);
  std::wstring text(size_t(length > 0 ? length : 0) + 1, L'\0');
  text.resize(size_t(std::max(GetWindowTextW(edit, &text[0], length + 1), 0)));
  std::vector<size_t> starts;  // where each character begins
  int total = 0;
  for (size_t i = 0, units = 1; i < text.size(); i += units) {
    starts.push_back(i);
    total += bytesAt(text, i, &units);
  }
  if (total <= bytes) return false;
  DWORD selStart = 0, selEnd = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
               reinterpret_cast<LPARAM>(&selEnd));
  size_t caret = std::min<size_t>(selEnd, text.size());
  // The characters before the caret go first, then those at the end.
  const size_t firstAfter = std::lower_bound(starts.begin(), starts.end(), caret) - starts.begin();
  size_t removed = 0;
  for (size_t character = firstAfter; total > bytes && character > 0;) {
    size_t units = 1;
    const size_t at = starts[--character];
    total -= bytesAt(text, at, &units);
    text.erase(at, units);
    removed += units;
  }
  caret -= removed;
  // Still too long (the caret was near the start): the end goes.
  for (size_t character = starts.size(); total > bytes && character > firstAfter;) {
    size_t units = 1;
    const size_t at = starts[--character] - removed;
    total -= bytesAt(text, at, &units);
    text.erase(at, units);
  }
  SetWindowTextW(edit, text.c_str());
  SendMessageW(edit, EM_SETSEL, caret, caret);
  MessageBeep(MB_OK);
  return true;
}

// The base constructor already installed the flow layout.
void QorTextField::setDefaultLayoutManager() {}
