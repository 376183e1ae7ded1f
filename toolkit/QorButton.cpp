/*
 * Creates a native "BUTTON" window through the QorWindow base and keeps the control identifier it
 * was given, returned by getId.
 */
#include "QorButton.h"

#include <new>

// The id is cast to HMENU, the form in which Win32 child windows take their control identifier,
// and is also kept in a member.
QorButton::QorButton(HWND parent, const char* text, DWORD exStyle, DWORD style, int id,
                     int registerClass, HINSTANCE instance)
    : QorWindow(parent, "BUTTON", text, exStyle, style,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), registerClass, instance),
      id(id) {}

QorButton::~QorButton() {}

QorButton* QorButton::create(HWND parent, const char* text, DWORD exStyle, DWORD style, int id,
                             int registerClass, HINSTANCE instance) {
  // Null when allocation fails.
  return new (std::nothrow) QorButton(parent, text, exStyle, style, id, registerClass, instance);
}

int QorButton::getId() const { return id; }

// The base constructor already installed the flow layout.
void QorButton::setDefaultLayoutManager() {}
