// A stand-in for the system's shell32.dll that the end-to-end tests put
// beside zendrik.exe (loaded in place of the real one by a DLL override):
// it records the two shell calls the program makes, one line each, in
// "shell-calls.txt" beside itself, and does nothing else. So the real
// program's tray icon, tip, balloon and "open" requests can be read back
// exactly as they were handed to the shell, with no tray or viewer needed.
//   notify <message> <cbSize> <uID> <uFlags> <dwInfoFlags> <tip> <title> <info>
//   execute <verb> <file>
// Texts are hex of their bytes (Shift_JIS, possibly with line breaks).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

HMODULE self = nullptr;

std::string hex(const char* text, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out.empty() ? "-" : out;
}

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

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" BOOL WINAPI stubNotifyIcon(DWORD message, PNOTIFYICONDATAA data) {
  if (data == nullptr) return FALSE;
  // Fields beyond the tip exist only in data that says it is large enough.
  const bool balloon = data->cbSize >= NOTIFYICONDATAA_V2_SIZE;
  char head[128];
  std::snprintf(head, sizeof head, "notify %lu %lu %u %u %lu ", static_cast<unsigned long>(message),
                static_cast<unsigned long>(data->cbSize), data->uID, data->uFlags,
                static_cast<unsigned long>(balloon ? data->dwInfoFlags : 0));
  record(std::string(head) + hex(data->szTip, 64) + " " +
         (balloon ? hex(data->szInfoTitle, sizeof data->szInfoTitle) : "-") + " " +
         (balloon ? hex(data->szInfo, sizeof data->szInfo) : "-"));
  return TRUE;
}

extern "C" HINSTANCE WINAPI stubExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  record("execute " + hex(verb ? verb : "", MAX_PATH) + " " + hex(file ? file : "", MAX_PATH));
  return reinterpret_cast<HINSTANCE>(42);  // above 32: done
}
