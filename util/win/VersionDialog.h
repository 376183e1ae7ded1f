#pragma once

#include <windows.h>

#include "ShellOpener.h"
#include "pimbrel.h"

// The about box: texts and icon of the caller in a template of the caller's
// module, and a link control that opens the maker's home page. Its state is
// the library's own, so one version dialog may be open per process.
class VersionDialog {
 public:
  enum : int {
    templateId = 2118,
    closeId = 2,
    nameId = 2110,
    versionId = 2111,
    iconId = 2112,
    copyrightId = 2116,
    linkId = 2117,
  };
  // Cursor 106 of the help viewer is its pointing hand.
  enum : int { helpViewerHandCursor = 106 };

  static constexpr char homePage[] = "http://www.zendrik.test/";

  // Null puts the real shell back; returns the previous opener.
  static PIMBREL_API ShellOpener* setShellOpener(ShellOpener* opener);

  static bool run(HINSTANCE module, HWND owner, const char* name, const char* version,
                  const char* copyright, HICON icon);

 private:
  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK linkProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam);
  static void initDialog(HWND dialog);
  static void restoreLink();
  static void loadLinkCursor();
  static void releaseLinkCursor();
};
