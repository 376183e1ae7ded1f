/*
 * Wraps a native drop-down list combo box. Entry text is converted with QorShiftJis::toWide and
 * sent with wide-character messages, while index queries use the plain sends. setBounds overrides
 * the base so layout managers cannot shrink the window below its preferred height.
 */
#include "QorComboBox.h"

#include <algorithm>
#include <new>
#include <string>

#include "QorShiftJis.h"

// CBS_DROPDOWNLIST gives a list the user can pick from but not type into.
QorComboBox::QorComboBox(HWND parent, int id, DWORD exStyle, DWORD style)
    : QorWindow(parent, "COMBOBOX", "", exStyle,
                style | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_HASSTRINGS |
                    CBS_DROPDOWNLIST,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), 0, nullptr) {}

QorComboBox::~QorComboBox() {}

QorComboBox* QorComboBox::create(HWND parent, int id, DWORD exStyle, DWORD style) {
  return new (std::nothrow) QorComboBox(parent, id, exStyle, style);
}

void QorComboBox::setBounds(int x, int y, int width, int height) {
  QorDimension preferred;
  getPreferredSize(preferred);
  // Example: a layout cell 20 high with a preferred height of 150 still gets a 150-high window.
  QorWindow::setBounds(x, y, width, std::max(height, preferred.getHeight()));
}

LRESULT QorComboBox::AddString(const char* text, int index) {
  const std::wstring wide = QorShiftJis::toWide(text);
  // The pointer stays valid only while the local wide string lives, so it is sent before the
  // function returns.
  const LPARAM entry = reinterpret_cast<LPARAM>(wide.c_str());
  if (index < 0) return QorSendMessageW(CB_ADDSTRING, 0, entry);
  return QorSendMessageW(CB_INSERTSTRING, index, entry);
}

void QorComboBox::changeString(const char* text, int index) {
  const std::wstring wide = QorShiftJis::toWide(text);
  // Delete then insert at the same index; the entry keeps its position.
  QorSendMessage(CB_DELETESTRING, index, 0);
  QorSendMessageW(CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(wide.c_str()));
}

LRESULT QorComboBox::setSelectedIndex(int index) { return QorSendMessage(CB_SETCURSEL, index, 0); }

int QorComboBox::getSelectedIndex() { return static_cast<int>(QorSendMessage(CB_GETCURSEL, 0, 0)); }

LRESULT QorComboBox::wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  return filterOwnCommand(hwnd, wParam, lParam);
}

// The base constructor already installed the flow layout.
void QorComboBox::setDefaultLayoutManager() {}
