#include "VersionDialog.h"

#include <cwchar>

#include "ShiftJis.h"

#include "Win32ShellOpener.h"

namespace {
Win32ShellOpener realOpener;
ShellOpener* opener = &realOpener;

// The one open dialog; the texts are the caller's and must outlive the call.
struct State {
  const char* name = nullptr;
  const char* version = nullptr;
  const char* copyright = nullptr;
  HICON icon = nullptr;
  HWND link = nullptr;
  WNDPROC previousLinkProc = nullptr;
  HCURSOR linkCursor = nullptr;
  bool ownsLinkCursor = false;
} state;

// SetDlgItemTextA would read the Shift_JIS text in the system's code page.
void setItemText(HWND dialog, int id, const char* text) {
  SetDlgItemTextW(dialog, id, ShiftJis::toWide(text).c_str());
}
}  // namespace

ShellOpener* VersionDialog::setShellOpener(ShellOpener* replacement) {
  ShellOpener* previous = opener;
  opener = replacement ? replacement : &realOpener;
  return previous;
}

bool VersionDialog::run(HINSTANCE module, HWND owner, const char* name, const char* version,
                        const char* copyright, HICON icon) {
  state.name = name;
  state.version = version;
  state.copyright = copyright;
  state.icon = icon;
  const INT_PTR result =
      DialogBoxParamW(module, MAKEINTRESOURCEW(templateId), owner, dialogProc, 0);
  // Also when the dialog went without a Close command (its owner destroyed).
  restoreLink();
  releaseLinkCursor();
  state = State{};
  return result == -1;
}

void VersionDialog::loadLinkCursor() {
  releaseLinkCursor();
  wchar_t path[248 + sizeof "\\winhlp32.exe"];
  const UINT length = GetWindowsDirectoryW(path, 248);
  if (length > 0 && length < 248) {
    std::swprintf(path + length, sizeof path / sizeof path[0] - length, L"\\winhlp32.exe");
    if (HMODULE viewer = LoadLibraryW(path)) {
      if (HCURSOR hand = LoadCursorW(viewer, MAKEINTRESOURCEW(helpViewerHandCursor))) {
        // Copied so the pointer outlives the library.
        state.linkCursor = CopyCursor(hand);
        state.ownsLinkCursor = state.linkCursor != nullptr;
      }
      FreeLibrary(viewer);
    }
  }
  // Without the help viewer, the system's own hand rather than the arrow:
  // a link must look like one.
  if (!state.linkCursor) state.linkCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));
}

void VersionDialog::releaseLinkCursor() {
  if (state.ownsLinkCursor && state.linkCursor) {
    // The pointer may still show it if the dialog closed under the link.
    if (GetCursor() == state.linkCursor) SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
    DestroyCursor(state.linkCursor);
  }
  state.linkCursor = nullptr;
  state.ownsLinkCursor = false;
}

void VersionDialog::initDialog(HWND dialog) {
  loadLinkCursor();
  setItemText(dialog, copyrightId, state.copyright);
  setItemText(dialog, versionId, state.version);
  setItemText(dialog, nameId, state.name);
  state.link = GetDlgItem(dialog, linkId);
  if (state.link) {
    state.previousLinkProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(state.link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(linkProc)));
  }
  SendDlgItemMessageW(dialog, iconId, STM_SETICON, reinterpret_cast<WPARAM>(state.icon), 0);
}

void VersionDialog::restoreLink() {
  if (state.link && state.previousLinkProc && IsWindow(state.link)) {
    SetWindowLongPtrW(state.link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state.previousLinkProc));
  }
  state.link = nullptr;
  state.previousLinkProc = nullptr;
}

INT_PTR CALLBACK VersionDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  try {
    switch (message) {
      case WM_INITDIALOG: initDialog(dialog); return FALSE;  // no initial keyboard focus
      case WM_COMMAND:
        // Close, Esc and the caption's close box all arrive as id 2.
        if (LOWORD(wParam) == closeId) {
          restoreLink();
          EndDialog(dialog, 0);
          return TRUE;
        }
        return FALSE;
      default: return FALSE;
    }
  } catch (...) {
    return FALSE;
  }
}

LRESULT CALLBACK VersionDialog::linkProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = state.previousLinkProc;
  try {
    switch (message) {
      case WM_SETCURSOR: SetCursor(state.linkCursor); return TRUE;
      case WM_LBUTTONDOWN: opener->open(homePage); return 0;
      default: break;
    }
  } catch (...) {
    return 0;
  }
  return previous ? CallWindowProcW(previous, link, message, wParam, lParam)
                  : DefWindowProcW(link, message, wParam, lParam);
}

extern "C" bool qorShowVersionDialog(HINSTANCE module, HWND owner, const char* name,
                                     const char* version, const char* copyright, HICON icon) {
  try {
    return VersionDialog::run(module, owner, name, version, copyright, icon);
  } catch (...) {
    return true;
  }
}
