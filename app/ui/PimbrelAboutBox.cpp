/*
 * Shows the about box through pimbrel's version dialog, passing every argument straight through.
 */
#include "ui/PimbrelAboutBox.h"

#include "pimbrel.h"

void PimbrelAboutBox::show(HINSTANCE module, HWND owner, const char* name, const char* version,
                           const char* copyright, HICON icon) {
  qorShowVersionDialog(module, owner, name, version, copyright, icon);
}
