#include "CodePage932.h"

#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

bool CodePage932::fromUtf8(const std::string& utf8, std::string& sjis) {
  sjis.clear();
  if (utf8.empty()) return true;
#if defined(_WIN32)
  const int length = static_cast<int>(utf8.size());
  const int wideLength =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (wideLength <= 0) return false;
  std::vector<wchar_t> wide(wideLength);
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), wideLength);
  // Without WC_NO_BEST_FIT_CHARS a character with no code would come out
  // as a look-alike and the flag would not tell.
  BOOL usedDefault = FALSE;
  const int size = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr,
                                       0, nullptr, &usedDefault);
  if (size <= 0 || usedDefault) return false;
  std::vector<char> out(size);
  usedDefault = FALSE;
  WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, out.data(), size, nullptr,
                      &usedDefault);
  if (usedDefault) return false;
  sjis.assign(out.data(), out.size());
  return true;
#else
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> in(utf8.begin(), utf8.end());
  std::vector<char> out(utf8.size() + 4);
  char* from = in.data();
  size_t fromLeft = in.size();
  char* to = out.data();
  size_t toLeft = out.size();
  // No character takes more bytes in code page 932 than in UTF-8.
  const size_t result = iconv(converter, &from, &fromLeft, &to, &toLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1) || fromLeft != 0) return false;
  // A count of irreversible conversions: look-alikes written in place.
  if (result != 0) return false;
  sjis.assign(out.data(), to);
  return true;
#endif
}
