/*
 * Creates an up-down control, attaches the buddy given at construction, and packs range and
 * position into the 16-bit words UDM_SETRANGE and UDM_SETPOS carry.
 */
#include "QorUpDownCtrl.h"

#include <commctrl.h>

QorUpDownCtrl::QorUpDownCtrl(HWND parent, const char* text, DWORD exStyle, DWORD style, int id,
                             HWND buddy, int registerClass, HINSTANCE instance)
    : QorWindow(parent, UPDOWN_CLASSA, text, exStyle, style | WS_CHILD | WS_VISIBLE | WS_BORDER,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), registerClass, instance),
      id(id) {
  // The buddy is only sent when window creation succeeded.
  if (getHwnd() != nullptr) QorSendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  // Counts only once QOR_FLAG_PREFERRED_SIZE is set.
  setPreferredSizeAuto(8, 8);
}

QorUpDownCtrl::~QorUpDownCtrl() {}

LRESULT QorUpDownCtrl::setRange(int first, int second) {
  // Each argument is cut to 16 bits; setRange(100, 0) sends 0x00000064, and -1 becomes 0xFFFF.
  const LPARAM range = static_cast<LPARAM>((static_cast<DWORD>(second & 0xFFFF) << 16) |
                                           static_cast<DWORD>(first & 0xFFFF));
  return QorSendMessage(UDM_SETRANGE, 0, range);
}

LRESULT QorUpDownCtrl::setPosition(int position) {
  // A position of 70000 wraps to 4464.
  return QorSendMessage(UDM_SETPOS, 0, position & 0xFFFF);
}
