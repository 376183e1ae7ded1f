/*
 * Works on plain minute counts: minutesOf turns a calendar time into minutes since 1970-01-01 and
 * timeOf turns them back, so retry steps are additions. nextTry and tooLate compare against the
 * due time plus GiveUpMinutes. fingerprint hashes the bytes a setting writes into an in-memory
 * sink.
 */
#include "schedule/RetryPlan.h"

#include <vector>

#include "platform/OpenedFile.h"
#include "settings/MailSetting.h"

namespace {

// The stored form of one record, in memory.
class ByteSink : public OpenedFile {
 public:
  // Only write is meant for use: read reports failure, and each write appends to out.
  int32_t read(void*, uint32_t) override { return -1; }
  bool write(const void* data, uint32_t size) override {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    return true;
  }
  bool close() override { return true; }
  std::vector<uint8_t> out;
};

int64_t offsetAfter(int attempts) {
  static const int64_t kFirst[] = {1, 5, 15, 60};
  // Attempts 1 to 4 wait 1, 5, 15 and 60 minutes, and 0 or less counts as 1. From attempt 5 on the
  // wait is whole hours, so attempt 5 gives 120.
  if (attempts <= 4) return kFirst[attempts < 1 ? 0 : attempts - 1];
  return 60 * static_cast<int64_t>(attempts - 3);
}

}  // namespace

int64_t RetryPlan::minutesOf(const LocalTime& time) {
  int y = time.year;
  const int m = time.month;
  // Counting years from March puts the leap day last. For 1970-01-01, era 4 times 146097 plus doe
  // 135080 gives exactly 719468, so that date is day 0.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + time.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  return days * 1440 + time.hour * 60 + time.minute;
}

LocalTime RetryPlan::timeOf(int64_t minutes) {
  int64_t days = minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440;
  const int64_t inDay = minutes - days * 1440;
  LocalTime time{};
  time.dayOfWeek = static_cast<uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  time.year = static_cast<uint16_t>(yoe + era * 400 + (m <= 2));
  time.month = static_cast<uint16_t>(m);
  time.day = static_cast<uint16_t>(d);
  time.hour = static_cast<uint16_t>(inDay / 60);
  time.minute = static_cast<uint16_t>(inDay % 60);
  return time;
}

bool RetryPlan::nextTry(const LocalTime& firstFailure, int attempts, const LocalTime& due,
                        const LocalTime& now, LocalTime* next) {
  const int64_t first = minutesOf(firstFailure);
  const int64_t floor = minutesOf(now);
  int64_t at = first + offsetAfter(attempts);
  // The steps that passed while the machine slept are not made up one per
  // tick: the next try is the plan's first step after now.
  for (int k = attempts + 1; at <= floor && k <= 4; ++k) at = first + offsetAfter(k);
  // Past the fourth step the next try is the first whole hour after the first failure that lies
  // beyond now, so now 12:30 gives 13:00.
  if (at <= floor) at = first + 60 * ((floor - first) / 60 + 1);
  if (at > minutesOf(due) + GiveUpMinutes) return false;
  *next = timeOf(at);
  return true;
}

bool RetryPlan::tooLate(const LocalTime& due, const LocalTime& now) {
  return minutesOf(now) > minutesOf(due) + GiveUpMinutes;
}

Sha256::Digest RetryPlan::fingerprint(const MailSetting& setting) {
  ByteSink sink;
  setting.write(sink);
  return Sha256::digest(sink.out.data(), sink.out.size());
}
