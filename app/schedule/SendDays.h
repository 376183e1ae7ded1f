#pragma once

#include "platform/LocalTime.h"

class BusinessCalendar;
class MailSetting;

// The days a setting sends on: its selections make the days it is due
// (DueScan::isDateDue), and its holiday rule drops those that are no
// business days or moves them to the business day before or after. An
// occurrence moved onto a day the setting is due anyway goes once.
class SendDays {
 public:
  enum HolidayRule { Send = 0, Skip = 1, Previous = 2, Next = 3 };
  // The longest run of non-business days a move looks across; a longer one
  // (a company closed for more than a year) drops the occurrence.
  static constexpr int MaxRun = 400;

  // The stored rule, anything unknown read as Send.
  static HolidayRule holidayRuleOf(const MailSetting& setting);

  // Whether the setting sends on `date` (with its weekday). When it does
  // only because an occurrence due on a non-business day moved here,
  // *movedFrom (if given) is that day (the first, when several did).
  static bool sendsOn(const LocalTime& date, const MailSetting& setting,
                      const BusinessCalendar& calendar, LocalTime* movedFrom = nullptr);
};
