#include "platform/Utf8.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace {

const char Geta[] = "\x81\xAC";

#ifdef _WIN32

std::wstring wideOf(const std::string& text, UINT codePage, DWORD flags, bool* ok) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
  if (units <= 0) {
    *ok = false;
    return std::wstring();
  }
  std::wstring wide(units, L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), length, &wide[0], units);
  return wide;
}

// Code page 932 has nothing beyond the BMP: such a character is one geta
// mark, not one for each of its two UTF-16 units.
std::wstring oneUnitEach(const std::wstring& wide, bool* lossless) {
  std::wstring out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    const wchar_t unit = wide[i];
    if (unit < 0xD800 || unit > 0xDFFF) {
      out += unit;
      continue;
    }
    if (unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
      ++i;
    out += wchar_t(0x3013);
    if (lossless) *lossless = false;
  }
  return out;
}

std::string bytesOf(const std::wstring& wide, UINT codePage, bool* lossless) {
  if (wide.empty()) return std::string();
  const int units = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  const bool sjis = codePage == 932;
  const DWORD flags = sjis ? WC_NO_BEST_FIT_CHARS : 0;
  const int size = WideCharToMultiByte(codePage, flags, wide.data(), units, nullptr, 0,
                                       sjis ? Geta : nullptr, sjis ? &usedDefault : nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0)
    WideCharToMultiByte(codePage, flags, wide.data(), units, &out[0], size, sjis ? Geta : nullptr,
                        sjis ? &usedDefault : nullptr);
  if (lossless && usedDefault) *lossless = false;
  return out;
}

#else

// iconv stops at a character the target lacks: one geta mark for it, then on.
std::string convert(const std::string& text, const char* to, const char* from, bool* lossless) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (lossless) *lossless = false;
    return out;
  }
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[256];
  while (inLeft > 0) {
    char* put = buffer;
    size_t room = sizeof buffer;
    const size_t result = iconv(cd, &in, &inLeft, &put, &room);
    out.append(buffer, put);
    if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (lossless) *lossless = false;
    out += std::string(to).find("UTF") == 0 ? "\xE3\x80\x93" : Geta;
    // Past the whole character that failed (or the one bad byte).
    size_t skip = 1;
    if (std::string(from) == "UTF-8")
      while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
    else if (inLeft > 1 && (static_cast<unsigned char>(in[0]) >= 0x81))
      skip = 2;
    in += skip;
    inLeft -= skip;
  }
  iconv_close(cd);
  return out;
}

#endif

}  // namespace

std::string Utf8::toShiftJis(const std::string& utf8, bool* lossless) {
  if (lossless) *lossless = true;
#ifdef _WIN32
  bool ok = true;
  const std::wstring wide = wideOf(utf8, CP_UTF8, MB_ERR_INVALID_CHARS, &ok);
  if (!ok) {
    if (lossless) *lossless = false;
    return bytesOf(oneUnitEach(wideOf(utf8, CP_UTF8, 0, &ok), nullptr), 932, nullptr);
  }
  return bytesOf(oneUnitEach(wide, lossless), 932, lossless);
#else
  return convert(utf8, "CP932", "UTF-8", lossless);
#endif
}

std::string Utf8::fromShiftJis(const std::string& sjis) {
#ifdef _WIN32
  bool ok = true;
  return bytesOf(wideOf(sjis, 932, 0, &ok), CP_UTF8, nullptr);
#else
  return convert(sjis, "UTF-8", "CP932", nullptr);
#endif
}
