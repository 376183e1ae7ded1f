#include "win32/Win32RunKey.h"

#include <windows.h>

#include <cstring>
#include <vector>

static_assert(RunKey::Success == ERROR_SUCCESS && RunKey::NotFound == ERROR_FILE_NOT_FOUND,
              "results mirror ERROR_ values");

const char* const Win32RunKey::KeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

long Win32RunKey::read(const char* name, std::string& text) {
  HKEY key = nullptr;
  LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath, 0, KEY_QUERY_VALUE, &key);
  if (result != ERROR_SUCCESS) return result;
  DWORD type = 0;
  DWORD size = 0;
  result = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  std::vector<char> buffer;
  // The value may grow between the two calls; ask again with the new size.
  while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
    buffer.assign(size + 1, '\0');
    result =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (result == ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return result;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_UNSUPPORTED_TYPE;
  // A stored string need not carry its terminating zero.
  text.assign(buffer.data(), strnlen(buffer.data(), size));
  return ERROR_SUCCESS;
}

long Win32RunKey::write(const char* name, const std::string& text) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                &key, nullptr);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD(text.size() + 1));
  RegCloseKey(key);
  return result;
}

long Win32RunKey::remove(const char* name) {
  HKEY key = nullptr;
  LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath, 0, KEY_SET_VALUE, &key);
  if (result != ERROR_SUCCESS) return result;
  result = RegDeleteValueA(key, name);
  RegCloseKey(key);
  return result;
}
