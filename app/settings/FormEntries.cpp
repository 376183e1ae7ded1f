/*
 * Checks the form's entries and returns the message of the first failing check, or null when all
 * pass.
 */
#include "settings/FormEntries.h"

#include "pimbrel.h"

namespace {

// Day 0 is accepted, as it always was.
bool isDate(const int date[3]) {
  const int year = date[0], month = date[1], day = date[2];
  // The month is tested before qorDayNumOfMonth is called, so that call only sees months 1 to 12;
  // 2026/13/1 fails on the month.
  return year >= 0 && month >= 1 && month <= 12 && day >= 0 && day <= qorDayNumOfMonth(year, month);
}

}  // namespace

const char* FormEntries::scheduleError() const {
  if (nameEmpty) return "設定名を入力してください";
  if (!isDate(startDate)) return "開始年月日の入力値に誤りがあります";
  if (!isDate(endDate)) return "終了年月日の入力値に誤りがあります";
  // Hours 0 to 23 and minutes 0 to 59 pass, so 24:00 is refused.
  if (sendHour < 0 || sendHour > 23 || sendMinute < 0 || sendMinute > 59) {
    return "送信時間の入力値に誤りがあります";
  }
  return nullptr;
}

const char* FormEntries::addressingError() const {
  if (toEmpty) return "宛先を入力してください";
  if (subjectEmpty) return "件名を入力してください";
  return nullptr;
}
