/*
 * Reads, writes and deletes named string values under the current user's Run key. Names and values
 * go between UTF-8 and wide strings, so a folder name with any characters survives. Each method
 * opens the key only for the access it needs, closes it before returning, and returns the
 * registry's own error code.
 */
#include "win32/Win32RunKey.h"

#include <windows.h>

#include <vector>

#include "platform/WideText.h"

// Because these values match, registry results are returned unchanged, and callers compare them
// with RunKey's names.
static_assert(RunKey::Success == ERROR_SUCCESS && RunKey::NotFound == ERROR_FILE_NOT_FOUND,
              "results mirror ERROR_ values");

const char* const Win32RunKey::KeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

namespace {

// Wide: the program's folder may be named with characters no code page has.
std::wstring wide(const char* utf8) { return WideText::fromUtf8(utf8); }

}  // namespace

long Win32RunKey::read(const char* name, std::string& text) {
  HKEY key = nullptr;
  LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, wide(KeyPath).c_str(), 0, KEY_QUERY_VALUE, &key);
  if (result != ERROR_SUCCESS) return result;
  const std::wstring valueName = wide(name);
  DWORD type = 0;
  DWORD size = 0;
  // The first query passes no buffer and only asks for the size. Any error other than success or
  // more-data skips the loop and is returned.
  result = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
  std::vector<wchar_t> buffer;
  // The value may grow between the two calls; ask again with the new size.
  while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
    // The extra unit leaves room for a terminating zero the stored value may lack; a 10-byte size
    // gives 6 wchar_t.
    buffer.assign(size / sizeof(wchar_t) + 1, L'\0');
    result = RegQueryValueExW(key, valueName.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (result == ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return result;
  // Other types, such as binary or multi-string values, are refused rather than read as text.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_UNSUPPORTED_TYPE;
  // A stored string need not carry its terminating zero.
  const size_t units = size / sizeof(wchar_t);
  size_t length = 0;
  while (length < units && buffer[length] != L'\0') ++length;
  text = WideText::toUtf8(std::wstring(buffer.data(), length));
  return ERROR_SUCCESS;
}

long Win32RunKey::write(const char* name, const std::string& text) {
  HKEY key = nullptr;
  // RegCreateKeyExW also creates the Run key when it does not exist yet.
  LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, wide(KeyPath).c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) return result;
  const std::wstring value = WideText::fromUtf8(text);
  // The byte count includes the terminator: "abc" takes (3 + 1) × 2 = 8 bytes.
  result = RegSetValueExW(key, wide(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return result;
}

long Win32RunKey::remove(const char* name) {
  HKEY key = nullptr;
  LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, wide(KeyPath).c_str(), 0, KEY_SET_VALUE, &key);
  if (result != ERROR_SUCCESS) return result;
  // A value that is not there yields the registry's not-found code, which equals RunKey::NotFound.
  result = RegDeleteValueW(key, wide(name).c_str());
  RegCloseKey(key);
  return result;
}
