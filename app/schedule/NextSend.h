#pragma once

#include "platform/LocalTime.h"

class BusinessCalendar;
class MailSetting;
class OccurrenceMarks;

// When one setting sends next, or why it never will. Worked out with the
// scheduler's own date test and day step, so it cannot disagree with what
// the scheduler does.
class NextSend {
 public:
  // Why a setting never sends, in the order the checks are made.
  enum Reason {
    Sends = 0,
    Disabled,
    NoSendTime,
    NoMonth,
    NoDayCombination,
    ValidityOver,
    NoDateInValidity,
    NoBusinessDay,  // every day it is due is a non-business day it skips
    AllSettled,     // every occurrence left was skipped or sent early
  };

  // How far ahead the search looks when the validity does not end sooner.
  static constexpr int HorizonYears = 10;

  // The first occurrence strictly after the minute of `now` (a valid local
  // time with its weekday) on the business days of `calendar`, or the
  // reason there is none.
  static NextSend find(const MailSetting& setting, const LocalTime& now,
                       const BusinessCalendar& calendar);
  // The same passing over the occurrences `marks` holds for the setting in
  // `slot` (skipped or sent early), as the scheduler does.
  static NextSend find(const MailSetting& setting, const LocalTime& now,
                       const BusinessCalendar& calendar, const OccurrenceMarks& marks, int slot);
  // The same with the business days of a new user.
  static NextSend find(const MailSetting& setting, const LocalTime& now);

  // The reason in the words the user reads; "" for Sends.
  static const char* reasonText(Reason reason);
  // "日" .. "土" for 0 (Sunday) .. 6.
  static const char* weekdayText(int dayOfWeek);

  bool sends() const { return reason == Sends; }
  // Earlier than `other`; anything that sends is earlier than what never does.
  bool before(const NextSend& other) const;

  Reason reason = NoDateInValidity;
  // Date with its weekday, hour and minute of the occurrence; seconds zero.
  LocalTime when{};
  int timeSlot = -1;  // index into sendTimes
  // The occurrence was due on a non-business day and moved to `when` by
  // the setting's holiday rule: the day it was due.
  bool moved = false;
  LocalTime movedFrom{};
};
