#include "schedule/DateText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/ShiftJis.h"
#include "schedule/BusinessCalendar.h"
#include "schedule/SendDays.h"
#include "settings/MailSetting.h"

namespace {

// The words a date is written with, in the encoding of the text it goes
// into. Plain literals are Shift_JIS (the build's -fexec-charset=CP932),
// u8"" ones UTF-8.
struct Words {
  const char* weekdays[7];  // from Sunday
  const char* weekdaySuffix;
  const char* firstYear;
  const char* eraNames[5];  // from 明治
  const char* eraKanji[5];
  const char* units[5];  // in the order of Unit
  const char* plus;
  const char* minus;
  const char* zero;  // ０ to ９ differ only in their last byte, in both encodings
  const char* comma;
  const char* space;
};

const Words kShiftJisWords = {{"日", "月", "火", "水", "木", "金", "土"},
                              "曜日",
                              "元",
                              {"明治", "大正", "昭和", "平成", "令和"},
                              {"明", "大", "昭", "平", "令"},
                              {"日", "週", "月", "年", "営業日"},
                              "＋",
                              "－",
                              "０",
                              "，",
                              "　"};

const Words kUtf8Words = {{u8"日", u8"月", u8"火", u8"水", u8"木", u8"金", u8"土"},
                          u8"曜日",
                          u8"元",
                          {u8"明治", u8"大正", u8"昭和", u8"平成", u8"令和"},
                          {u8"明", u8"大", u8"昭", u8"平", u8"令"},
                          {u8"日", u8"週", u8"月", u8"年", u8"営業日"},
                          u8"＋",
                          u8"－",
                          u8"０",
                          u8"，",
                          u8"　"};

struct Era {
  int32_t firstDay;  // yyyymmdd
  int yearBefore;    // the year before 元年
  char initial;
};

// 明治 starts with the first day of the Gregorian calendar in Japan: its
// earlier days were counted in the old calendar, which nothing here writes.
const Era kEras[] = {{18730101, 1867, 'M'},
                     {19120730, 1911, 'T'},
                     {19261225, 1925, 'S'},
                     {19890108, 1988, 'H'},
                     {20190501, 2018, 'R'}};

enum Unit { Day, Week, Month, Year, BusinessDay };

// The largest N of an offset: enough for any date a mail names, small
// enough that counting business days one by one stays quick.
const int kMaxCount = 999;
const int32_t kFirstDate = 10101;
const int32_t kLastDate = 99991231;

struct Offset {
  Unit unit = Day;
  bool back = false;
  int count = 0;
};

struct Moment {
  int32_t date;  // yyyymmdd
  int weekday;
  int hour;
  int minute;
};

const Words& wordsOf(DateText::Encoding encoding) {
  return encoding == DateText::ShiftJis ? kShiftJisWords : kUtf8Words;
}

// The bytes of the character at text[at]: every byte of a UTF-8 character
// is 0x80 or more, so only Shift_JIS's trail bytes can look like ASCII.
size_t charLength(const std::string& text, size_t at, DateText::Encoding encoding) {
  if (encoding == DateText::ShiftJis && at + 1 < text.size() &&
      isShiftJisLeadByte(static_cast<unsigned char>(text[at])))
    return 2;
  return 1;
}

bool startsWith(const std::string& text, size_t at, const char* word) {
  const size_t length = std::strlen(word);
  return at <= text.size() && text.compare(at, length, word) == 0;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

size_t skipSpaces(const std::string& text, size_t at, const Words& words) {
  for (;;) {
    if (at < text.size() && text[at] == ' ')
      ++at;
    else if (startsWith(text, at, words.space))
      at += std::strlen(words.space);
    else
      return at;
  }
}

// The value of a digit, half- or full-width, at text[*at] (moving past it),
// or -1.
int digitAt(const std::string& text, size_t* at, const Words& words) {
  const char c = text[*at];
  if (c >= '0' && c <= '9') {
    ++*at;
    return c - '0';
  }
  const size_t length = std::strlen(words.zero);
  if (text.compare(*at, length - 1, words.zero, length - 1) != 0 || *at + length > text.size())
    return -1;
  const int value = static_cast<unsigned char>(text[*at + length - 1]) -
                    static_cast<unsigned char>(words.zero[length - 1]);
  if (value < 0 || value > 9) return -1;
  *at += length;
  return value;
}

// +N日, -N週, ＋N月, －N年, +N営業日 ..., with spaces around it.
bool readOffset(const std::string& text, size_t at, const Words& words, Offset* offset) {
  at = skipSpaces(text, at, words);
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    offset->back = text[at] == '-';
    ++at;
  } else if (startsWith(text, at, words.plus)) {
    at += std::strlen(words.plus);
  } else if (startsWith(text, at, words.minus)) {
    offset->back = true;
    at += std::strlen(words.minus);
  } else {
    return false;
  }
  bool anyDigit = false;
  int count = 0;
  while (at < text.size()) {
    const int digit = digitAt(text, &at, words);
    if (digit < 0) break;
    count = count * 10 + digit;
    if (count > kMaxCount) return false;
    anyDigit = true;
  }
  if (!anyDigit) return false;
  offset->count = count;
  bool anyUnit = false;
  for (int unit = Day; unit <= BusinessDay; ++unit) {
    if (!startsWith(text, at, words.units[unit])) continue;
    offset->unit = static_cast<Unit>(unit);
    at += std::strlen(words.units[unit]);
    anyUnit = true;
    break;
  }
  return anyUnit && skipSpaces(text, at, words) == text.size();
}

// Whether the day lies in the years 1 to 9999, the dates yyyy writes.
bool isWritable(int64_t dayNumber) {
  static const int64_t first = BusinessCalendar::dayNumberOf(kFirstDate);
  static const int64_t last = BusinessCalendar::dayNumberOf(kLastDate);
  return dayNumber >= first && dayNumber <= last;
}

// The first business day from dayNumber on, towards `step`, the day itself
// counted when `fromItself`; false past a run of SendDays::MaxRun days off,
// the bound the holiday rule looks across too.
bool nextBusinessDay(int64_t* dayNumber, int step, bool fromItself,
                     const BusinessCalendar& calendar) {
  for (int k = fromItself ? 0 : 1; k <= SendDays::MaxRun; ++k) {
    const int64_t candidate = *dayNumber + step * k;
    if (!isWritable(candidate)) return false;
    if (calendar.isBusinessDayNumber(candidate)) {
      *dayNumber = candidate;
      return true;
    }
  }
  return false;
}

// The date `offset` away from `date`, both yyyymmdd; false when that is no
// date of the years 1 to 9999 or no business day is near enough.
bool move(int32_t* date, const Offset& offset, const BusinessCalendar& calendar) {
  const int sign = offset.back ? -1 : 1;
  int year = *date / 10000;
  int month = *date / 100 % 100;
  int day = *date % 100;
  if (offset.unit == Month || offset.unit == Year) {
    const int months = year * 12 + month - 1 + sign * offset.count * (offset.unit == Year ? 12 : 1);
    year = months / 12;
    if (months < 12 || year > 9999) return false;
    month = months % 12 + 1;
    // A day the month has not (1/31 + 1月, 2/29 + 1年) becomes its last.
    day = std::min(day, daysInMonth(year, month));
    *date = year * 10000 + month * 100 + day;
    return true;
  }
  int64_t dayNumber = BusinessCalendar::dayNumberOf(*date);
  if (offset.unit == BusinessDay) {
    // +0営業日 is the day itself when it is a business day, else the next
    // one; -0営業日 the one before.
    if (offset.count == 0 && !nextBusinessDay(&dayNumber, sign, true, calendar)) return false;
    for (int i = 0; i < offset.count; ++i)
      if (!nextBusinessDay(&dayNumber, sign, false, calendar)) return false;
  } else {
    dayNumber += sign * offset.count * (offset.unit == Week ? 7 : 1);
    if (!isWritable(dayNumber)) return false;
  }
  *date = BusinessCalendar::dateOf(dayNumber);
  return true;
}

// The number with at least `digits` digits, zeros in front.
void appendNumber(std::string* out, int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", digits, value);
  out->append(text);
}

const Era* eraOf(int32_t date) {
  const Era* found = nullptr;
  for (const Era& era : kEras)
    if (date >= era.firstDay) found = &era;
  return found;
}

// One run of a format letter; false for a run no format has (ddd, a, ...)
// or an era before 明治.
bool appendField(char letter, size_t run, const Moment& moment, const Words& words,
                 std::string* out) {
  const int year = moment.date / 10000;
  const Era* era = eraOf(moment.date);
  switch (letter) {
    case 'y':
      if (run > 4) return false;
      // Like Excel: y and yy are two digits, yyy and yyyy four.
      if (run <= 2)
        appendNumber(out, year % 100, 2);
      else
        appendNumber(out, year, 4);
      return true;
    case 'm':
    case 'd':
    case 'h':
    case 'n': {
      if (run > 2) return false;
      const int value = letter == 'm'   ? moment.date / 100 % 100
                        : letter == 'd' ? moment.date % 100
                        : letter == 'h' ? moment.hour
                                        : moment.minute;
      appendNumber(out, value, static_cast<int>(run));
      return true;
    }
    case 'a':
      if (run != 3 && run != 4) return false;
      out->append(words.weekdays[moment.weekday]);
      if (run == 4) out->append(words.weekdaySuffix);
      return true;
    case 'g': {
      if (run > 3 || !era) return false;
      const size_t index = static_cast<size_t>(era - kEras);
      if (run == 1)
        out->push_back(era->initial);
      else
        out->append(run == 2 ? words.eraKanji[index] : words.eraNames[index]);
      return true;
    }
    case 'e': {
      if (run > 2 || !era) return false;
      const int eraYear = year - era->yearBefore;
      if (run == 1 && eraYear == 1)
        out->append(words.firstYear);
      else
        appendNumber(out, eraYear, static_cast<int>(run));
      return true;
    }
    default: return false;
  }
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The format written for `moment`; false when it has no format letter, a
// letter that is none, or a field that cannot be written.
bool appendFormat(const std::string& format, DateText::Encoding encoding, const Moment& moment,
                  std::string* out) {
  const Words& words = wordsOf(encoding);
  bool anyField = false;
  size_t at = 0;
  while (at < format.size()) {
    const char c = format[at];
    if (!isAsciiLetter(c)) {
      const size_t length = charLength(format, at, encoding);
      out->append(format, at, length);
      at += length;
      continue;
    }
    size_t run = 1;
    while (at + run < format.size() && format[at + run] == c) ++run;
    if (!appendField(c, run, moment, words, out)) return false;
    anyField = true;
    at += run;
  }
  return anyField;
}

bool isDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(year, month);
}

// The text of the group between the braces, or false to leave it as typed.
bool expandGroup(const std::string& group, DateText::Encoding encoding, const LocalTime& when,
                 const BusinessCalendar& calendar, std::string* out) {
  const Words& words = wordsOf(encoding);
  size_t formatEnd = 0;
  size_t offsetStart = std::string::npos;
  while (formatEnd < group.size()) {
    if (group[formatEnd] == ',') {
      offsetStart = formatEnd + 1;
      break;
    }
    if (startsWith(group, formatEnd, words.comma)) {
      offsetStart = formatEnd + std::strlen(words.comma);
      break;
    }
    formatEnd += charLength(group, formatEnd, encoding);
  }
  Offset offset;
  if (offsetStart != std::string::npos && !readOffset(group, offsetStart, words, &offset))
    return false;
  if (!isDate(when.year, when.month, when.day)) return false;
  Moment moment{when.year * 10000 + when.month * 100 + when.day, 0, when.hour, when.minute};
  if (!move(&moment.date, offset, calendar)) return false;
  // Computed, not taken from `when`: the offset moves the day.
  moment.weekday = BusinessCalendar::weekdayOf(BusinessCalendar::dayNumberOf(moment.date));
  std::string text;
  if (!appendFormat(group.substr(0, formatEnd), encoding, moment, &text)) return false;
  out->append(text);
  return true;
}

}  // namespace

std::string DateText::expand(const std::string& text, Encoding encoding, const LocalTime& when,
                             const BusinessCalendar& calendar) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '}') {
      out.push_back('}');
      at += at + 1 < text.size() && text[at + 1] == '}' ? 2 : 1;
      continue;
    }
    if (c != '{') {
      const size_t length = charLength(text, at, encoding);
      out.append(text, at, length);
      at += length;
      continue;
    }
    if (at + 1 < text.size() && text[at + 1] == '{') {
      out.push_back('{');
      at += 2;
      continue;
    }
    // Groups do not nest: a brace that another opens after is no group.
    size_t close = at + 1;
    while (close < text.size() && text[close] != '}' && text[close] != '{')
      close += charLength(text, close, encoding);
    if (close >= text.size() || text[close] == '{') {
      out.push_back('{');
      ++at;
      continue;
    }
    if (!expandGroup(text.substr(at + 1, close - at - 1), encoding, when, calendar, &out))
      out.append(text, at, close - at + 1);
    at = close + 1;
  }
  return out;
}

MailContent DateText::contentOf(const MailSetting& setting, const LocalTime& when,
                                const BusinessCalendar& calendar) {
  MailContent content;
  // A full subject field has no NUL.
  const std::string subject(setting.subject, strnlen(setting.subject, sizeof setting.subject));
  content.subject = expand(subject, ShiftJis, when, calendar);
  content.body = expand(setting.bodyText(), ShiftJis, when, calendar);
  for (const std::string& path : setting.attachments)
    content.attachments.push_back(expand(path, Utf8, when, calendar));
  return content;
}
