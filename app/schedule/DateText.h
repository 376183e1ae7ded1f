#pragma once

#include <string>

#include "delivery/MailContent.h"
#include "platform/LocalTime.h"

class BusinessCalendar;
class MailSetting;

// The date in a mail's text: each group in braces that is a date format,
// {FORMAT} or {FORMAT,OFFSET}, becomes the given time (moved by the offset)
// in that format; any other group stays as typed, and {{ and }} give one
// brace.
class DateText {
 public:
  enum Encoding { ShiftJis, Utf8 };

  static std::string expand(const std::string& text, Encoding encoding, const LocalTime& when,
                            const BusinessCalendar& calendar);
  // The subject, body and attachment paths of the setting for the
  // occurrence `when`.
  static MailContent contentOf(const MailSetting& setting, const LocalTime& when,
                               const BusinessCalendar& calendar);
};
