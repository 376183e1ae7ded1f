#include "ui/Win32FilePicker.h"

#include <commdlg.h>

namespace {

std::string utf8Of(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
  out.resize(size - 1);
  return out;
}

}  // namespace

std::vector<std::string> Win32FilePicker::pickFiles(HWND owner) {
  // Room for many long names: the folder once, then each name.
  std::wstring buffer(64 * 1024, L'\0');
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter =
      L"\x3059\x3079\x3066\x306E\x30D5\x30A1\x30A4\x30EB (*.*)\0*.*\0";  // すべてのファイル
  dialog.lpstrFile = &buffer[0];
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.lpstrTitle = L"\x6DFB\x4ED8\x30D5\x30A1\x30A4\x30EB";  // 添付ファイル
  dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                 OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  std::vector<std::string> paths;
  // Loaded when first asked for, not at start: the dialog brings much of
  // the shell with it, which a program in the notification area rarely needs.
  using OpenFileName = BOOL(WINAPI*)(OPENFILENAMEW*);
  static HMODULE dialogs = LoadLibraryW(L"comdlg32.dll");
  const auto open = dialogs ? reinterpret_cast<OpenFileName>(reinterpret_cast<void*>(
                                  GetProcAddress(dialogs, "GetOpenFileNameW")))
                            : nullptr;
  if (!open || !open(&dialog)) return paths;

  // One file: its whole path. Several: the folder, then each name, each
  // ended by a NUL, the list by a second one.
  const wchar_t* first = buffer.c_str();
  const wchar_t* next = first + wcslen(first) + 1;
  if (*next == L'\0') {
    paths.push_back(utf8Of(first));
    return paths;
  }
  std::wstring folder(first);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  for (; *next != L'\0'; next += wcslen(next) + 1) paths.push_back(utf8Of((folder + next).c_str()));
  return paths;
}
