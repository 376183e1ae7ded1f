#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/LocalTime.h"

// The due mails one scheduler run could not send, in the order they were
// tried. Only the first few are kept whole: a notice shows no more, and a
// catch-up against a dead server may fail thousands of times.
class SendFailureList {
 public:
  struct Entry {
    std::string name;    // the setting's name
    LocalTime due;       // the day examined, with the send time's hour and minute
    std::string reason;  // as the log words it; empty when the sender gave none
  };

  static constexpr size_t KeptEntries = 32;

  void clear();
  void add(Entry entry);

  // Every failure added since the last clear.
  int count() const { return count_; }
  // The first KeptEntries of them.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  int count_ = 0;
};
