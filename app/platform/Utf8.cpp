/*
 * Converts between UTF-8 and code page 932, through WideText on Windows and iconv elsewhere. One
 * geta mark stands for each character that cannot be converted, and *lossless reports it.
 */
#include "platform/Utf8.h"

#ifdef _WIN32
#include "platform/WideText.h"
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace {

#ifndef _WIN32

const char Geta[] = "\x81\xAC";

// iconv stops at a character the target lacks: one geta mark for it, then on.
std::string convert(const std::string& text, const char* to, const char* from, bool* lossless) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  // An unknown encoding name gives an empty result marked lossy.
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
    // A success or a full buffer (E2BIG) goes round again with the buffer already appended; any
    // other error puts a mark below.
    if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (lossless) *lossless = false;
    out += std::string(to).find("UTF") == 0 ? "\xE3\x80\x93" : Geta;
    // Past the whole character that failed (or the one bad byte).
    size_t skip = 1;
    // From UTF-8 the skip takes the lead byte and its continuation bytes; from Shift_JIS, a byte
    // of 0x81 or above with another after it takes two.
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
  bool valid = true;
  std::string sjis = WideText::toShiftJis(WideText::fromUtf8(utf8, &valid), lossless);
  // Malformed UTF-8 marks the result lossy even when code page 932 had every character.
  if (!valid && lossless) *lossless = false;
  return sjis;
#else
  return convert(utf8, "CP932", "UTF-8", lossless);
#endif
}

std::string Utf8::fromShiftJis(const std::string& sjis) {
#ifdef _WIN32
  return WideText::toUtf8(WideText::fromShiftJis(sjis));
#else
  return convert(sjis, "UTF-8", "CP932", nullptr);
#endif
}
