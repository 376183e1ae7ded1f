#pragma once

#include <cstdint>

#include "platform/LocalTime.h"
#include "platform/Sha256.h"

class MailSetting;

// When a mail that failed for a passing reason is tried again: 1, 5, 15 and
// 60 minutes after its first failure, then every hour, for as long as the
// try still lies within a day of the due time.
class RetryPlan {
 public:
  static constexpr int GiveUpMinutes = 24 * 60;

  // The try after `attempts` failed attempts (the first failed at
  // firstFailure) into *next, never at or before `now`: the plan's first
  // step after it; false when it would come later than a day after `due`:
  // give up.
  static bool nextTry(const LocalTime& firstFailure, int attempts, const LocalTime& due,
                      const LocalTime& now, LocalTime* next);
  // Whether `now` lies more than a day after `due`.
  static bool tooLate(const LocalTime& due, const LocalTime& now);

  // Real minutes since 1970-01-01 of a calendar time (seconds ignored).
  static int64_t minutesOf(const LocalTime& time);
  // The calendar time of such a minute, its weekday included.
  static LocalTime timeOf(int64_t minutes);

  // What tells a setting changed since it was sent: the SHA-256 of its
  // stored form.
  static Sha256::Digest fingerprint(const MailSetting& setting);
};
