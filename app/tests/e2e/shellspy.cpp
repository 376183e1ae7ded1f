// The system's shell32.dll with a recorder in front, put beside zendrik.exe
// by the end-to-end tests (loaded in place of Wine's by a DLL override): each
// of the two shell calls the program makes (each in its ANSI and its wide
// form) is written, one line each, to
// "shell-calls.txt" beside this DLL, then handed on to Wine's own shell32,
// whose answer the program gets. So the real program's tray icon, tip,
// balloon and "open" requests can be read back exactly as they were handed
// to the shell, while the shell still does them.
//   notify <message> <cbSize> <uID> <uFlags> <dwInfoFlags> <tip> <title> <info>
//   execute <verb> <file>
// Texts are hex of their UTF-8 (possibly with line breaks), from the UTF-16
// the shell got: from the wide calls as they are, from the ANSI calls as the
// shell reads them, in the system's code page. cbSize is written as given.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

HMODULE self = nullptr;

void record(const std::string& line) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(self, path, MAX_PATH);
  char* slash = std::strrchr(path, '\\');
  if (slash == nullptr) return;
  std::strcpy(slash + 1, "shell-calls.txt");
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string withEnd = line + "\n";
  DWORD written = 0;
  WriteFile(file, withEnd.data(), DWORD(withEnd.size()), &written, nullptr);
  CloseHandle(file);
}

// Up to the terminator or size units, whichever comes first.
std::string hex(const wchar_t* text, size_t size) {
  size_t length = 0;
  while (length < size && text[length] != L'\0') ++length;
  std::string utf8;
  if (length > 0) {
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    utf8.assign(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), &utf8[0], bytes, nullptr, nullptr);
  }
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char byte : utf8) {
    const unsigned char c = static_cast<unsigned char>(byte);
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out.empty() ? "-" : out;
}

std::wstring fromAnsi(const char* text, size_t size) {
  size_t length = 0;
  while (length < size && text[length] != '\0') ++length;
  if (length == 0) return std::wstring();
  const int units = MultiByteToWideChar(CP_ACP, 0, text, int(length), nullptr, 0);
  std::wstring wide(size_t(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, int(length), &wide[0], units);
  return wide;
}

std::string hex(const char* text, size_t size) {
  const std::wstring wide = fromAnsi(text, size);
  return hex(wide.c_str(), wide.size());
}

void recordNotify(DWORD message, DWORD size, UINT id, UINT flags, bool balloon, DWORD infoFlags,
                  const std::string& tip, const std::string& title, const std::string& info) {
  char head[128];
  std::snprintf(head, sizeof head, "notify %lu %lu %u %u %lu ", static_cast<unsigned long>(message),
                static_cast<unsigned long>(size), id, flags,
                static_cast<unsigned long>(balloon ? infoFlags : 0));
  record(std::string(head) + tip + " " + (balloon ? title : "-") + " " + (balloon ? info : "-"));
}

// Wine's shell32, asked for by its full path in the system folder: by that
// path the loader gives its builtin, not this module of the same name.
// Loaded on first use, never in DllMain; null if this module came back.
HMODULE realShell() {
  static HMODULE real = [] {
    char path[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + sizeof "\\shell32.dll" > MAX_PATH) return HMODULE(nullptr);
    std::strcat(path, "\\shell32.dll");
    HMODULE module = LoadLibraryA(path);
    if (module == self) {
      FreeLibrary(module);
      return HMODULE(nullptr);
    }
    return module;
  }();
  return real;
}

template <typename Function>
Function realFunction(const char* name) {
  HMODULE shell = realShell();
  if (shell == nullptr) return nullptr;
  // Through a function type that takes nothing, as for any looked-up entry.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(shell, name)));
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" BOOL WINAPI spyNotifyIcon(DWORD message, PNOTIFYICONDATAA data) {
  if (data != nullptr) {
    // Fields beyond the tip exist only in data that says it is large enough.
    const bool balloon = data->cbSize >= NOTIFYICONDATAA_V2_SIZE;
    recordNotify(message, data->cbSize, data->uID, data->uFlags, balloon,
                 balloon ? data->dwInfoFlags : 0, hex(data->szTip, 64),
                 balloon ? hex(data->szInfoTitle, sizeof data->szInfoTitle) : "",
                 balloon ? hex(data->szInfo, sizeof data->szInfo) : "");
  }
  using Real = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);
  static const Real real = realFunction<Real>("Shell_NotifyIconA");
  return real != nullptr ? real(message, data) : FALSE;
}

extern "C" HINSTANCE WINAPI spyExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                       LPCSTR directory, INT show) {
  // Whole: a sign-in address runs far past MAX_PATH.
  record("execute " + hex(verb ? verb : "", MAX_PATH) + " " +
         hex(file ? file : "", file ? std::strlen(file) : 0));
  using Real = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
  static const Real real = realFunction<Real>("ShellExecuteA");
  return real != nullptr ? real(owner, verb, file, parameters, directory, show)
                         : reinterpret_cast<HINSTANCE>(SE_ERR_DLLNOTFOUND);
}

extern "C" BOOL WINAPI spyNotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  if (data != nullptr) {
    const bool balloon = data->cbSize >= NOTIFYICONDATAW_V2_SIZE;
    recordNotify(message, data->cbSize, data->uID, data->uFlags, balloon,
                 balloon ? data->dwInfoFlags : 0, hex(data->szTip, 64),
                 balloon ? hex(data->szInfoTitle, 64) : "", balloon ? hex(data->szInfo, 256) : "");
  }
  using Real = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);
  static const Real real = realFunction<Real>("Shell_NotifyIconW");
  return real != nullptr ? real(message, data) : FALSE;
}

extern "C" HINSTANCE WINAPI spyExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                        LPCWSTR directory, INT show) {
  record("execute " + hex(verb ? verb : L"", MAX_PATH) + " " +
         hex(file ? file : L"", file ? std::wcslen(file) : 0));
  using Real = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
  static const Real real = realFunction<Real>("ShellExecuteW");
  return real != nullptr ? real(owner, verb, file, parameters, directory, show)
                         : reinterpret_cast<HINSTANCE>(SE_ERR_DLLNOTFOUND);
}

// Entries other system DLLs loaded into the program take from shell32 (the
// revocation check's URL cache, WinHTTP's): handed on unrecorded, since an
// entry missing here ends the process.
extern "C" HRESULT WINAPI spyKnownFolderPath(REFKNOWNFOLDERID folder, DWORD flags, HANDLE token,
                                             PWSTR* path) {
  using Real = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
  static const Real real = realFunction<Real>("SHGetKnownFolderPath");
  if (real != nullptr) return real(folder, flags, token, path);
  *path = nullptr;
  return E_FAIL;
}

extern "C" int WINAPI spyCreateDirectory(HWND owner, LPCWSTR path,
                                         const SECURITY_ATTRIBUTES* attributes) {
  using Real = int(WINAPI*)(HWND, LPCWSTR, const SECURITY_ATTRIBUTES*);
  static const Real real = realFunction<Real>("SHCreateDirectoryExW");
  return real != nullptr ? real(owner, path, attributes) : ERROR_NOT_SUPPORTED;
}

extern "C" BOOL WINAPI spySpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create) {
  using Real = BOOL(WINAPI*)(HWND, LPWSTR, int, BOOL);
  static const Real real = realFunction<Real>("SHGetSpecialFolderPathW");
  return real != nullptr ? real(owner, path, folder, create) : FALSE;
}

extern "C" int WINAPI spyFileOperation(LPSHFILEOPSTRUCTW operation) {
  using Real = int(WINAPI*)(LPSHFILEOPSTRUCTW);
  static const Real real = realFunction<Real>("SHFileOperationW");
  return real != nullptr ? real(operation) : ERROR_NOT_SUPPORTED;
}
