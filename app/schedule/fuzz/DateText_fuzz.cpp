// Any bytes as a mail's text, in both encodings, on a few dates: nothing
// breaks, and a text without a brace comes back as it was.
#include "schedule/DateText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ShiftJis.h"
#include "schedule/BusinessCalendar.h"
#include "settings/BusinessDays.h"
#include "testing/TestLocalTime.h"

namespace {

// A brace character of Shift_JIS text: a byte 0x7B or 0x7D that is not the
// second byte of a character.
bool hasShiftJisBrace(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' || text[i] == '}') return true;
    if (isShiftJisLeadByte(static_cast<unsigned char>(text[i]))) ++i;
  }
  return false;
}

BusinessCalendar yearEndCalendar() {
  BusinessDays days;
  days.yearEnd = true;
  return BusinessCalendar(days);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const BusinessCalendar calendar = yearEndCalendar();
  // An ordinary day, an era's last day, a leap day, the first day with an
  // era, and the first and last days there are.
  static const LocalTime dates[] = {at(2026, 12, 14, 9, 5), at(2019, 4, 30, 23, 59),
                                    at(2024, 2, 29, 0, 0),  at(1873, 1, 1, 12, 0),
                                    at(1, 1, 1, 0, 0),      at(9999, 12, 31, 23, 59)};
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool anyBraceByte = text.find_first_of("{}") != std::string::npos;
  const bool anyShiftJisBrace = hasShiftJisBrace(text);
  for (const LocalTime& when : dates) {
    const std::string shiftJis = DateText::expand(text, DateText::ShiftJis, when, calendar);
    if (!anyShiftJisBrace && shiftJis != text) std::abort();
    const std::string utf8 = DateText::expand(text, DateText::Utf8, when, calendar);
    if (!anyBraceByte && utf8 != text) std::abort();
  }
  return 0;
}
