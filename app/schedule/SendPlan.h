#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "delivery/Journal.h"
#include "platform/LocalTime.h"
#include "schedule/NextSend.h"

class SettingsStore;

// The next send of each of the twenty settings as last saved, seen from one
// moment, and the texts the program shows about them (Shift_JIS).
class SendPlan {
 public:
  static constexpr int SlotCount = 20;
  // What the notification area's tip field holds, without its terminator.
  static constexpr size_t TipLimit = 63;
  // The longest single wait for the next send; the platform's timers go
  // much further, but a clock moved by hand is noticed this often.
  static constexpr uint32_t MaxWaitMs = 60u * 60u * 1000u;

  // Works on `snapshot` and passes over the store's marks, as the scheduler
  // does.
  SendPlan(const SettingsStore& store, const LocalTime& now);

  const NextSend& next(int slot) const { return entries_[slot].next; }
  // The slot that sends first (the lowest one on a tie), or -1.
  int earliestSlot() const { return earliest_; }

  // The scheduler's pending retries: each slot's first one is listed beside
  // its next send.
  void addRetries(const std::vector<JournalRetry>& retries);
  // The time of the first pending retry; false when there is none.
  bool firstRetry(LocalTime* when) const;

  // One line per setting that is enabled or named (and below it the next
  // mail's subject when dates fill it in), or a line saying that none is
  // enabled.
  std::string listText() const;
  // "Zendrik" and, when anything will send, a line with the first mail;
  // cut at a whole character to TipLimit bytes.
  std::string tipText() const;
  // The warning after saving an enabled setting that never sends.
  static std::string warningText(NextSend::Reason reason);

  // Milliseconds from `now` to the start of the minute of `due` (a later
  // minute), at most MaxWaitMs.
  static uint32_t waitMs(const LocalTime& now, const LocalTime& due);

 private:
  struct Entry {
    NextSend next;
    bool enabled = false;
    std::string name;
    std::string subject;  // as it will go, when dates change it
    bool retrying = false;
    LocalTime retryAt{};
    int attempt = 0;  // the number of the attempt to come
  };
  std::array<Entry, SlotCount> entries_;
  int earliest_ = -1;
};
