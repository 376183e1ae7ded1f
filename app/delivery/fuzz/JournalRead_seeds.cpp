// Real sealed journals for JournalRead_fuzz to start from: random bytes
// never get past the seal, so without them only the header is tried.
//   JournalRead_seeds <folder>
#include "delivery/Journal.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

LocalTime minute(int day, int hour, int minute) {
  LocalTime t{};
  t.year = 2026;
  t.month = 12;
  t.day = static_cast<uint16_t>(day);
  t.hour = static_cast<uint16_t>(hour);
  t.minute = static_cast<uint16_t>(minute);
  return t;
}

JournalEntry entry(int slot, int timeIndex, const LocalTime& due, JournalEntry::State state,
                   bool withSetting) {
  JournalEntry e;
  e.slot = slot;
  e.timeIndex = timeIndex;
  e.due = due;
  e.state = state;
  e.haveSetting = withSetting;
  if (withSetting) e.setting.fill(static_cast<uint8_t>(0x40 + slot));
  return e;
}

JournalRetry retry(int slot, int attempts, const LocalTime& due, const LocalTime& next) {
  JournalRetry r;
  r.slot = slot;
  r.due = due;
  r.attempts = attempts;
  r.next = next;
  r.firstFailure = attempts > 0 ? due : LocalTime{};
  r.setting.fill(static_cast<uint8_t>(0x80 + slot));
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: JournalRead_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];

  std::vector<Journal> seeds(6);
  // An empty run, as after a run that ended.
  seeds[1].haveExamined = true;
  seeds[1].examined = minute(13, 9, 41);
  // A run in every state, from a program that records no settings.
  seeds[2] = seeds[1];
  seeds[2].run = {entry(0, 0, minute(13, 9, 40), JournalEntry::Ended, false),
                  entry(19, 11, minute(13, 9, 40), JournalEntry::EndSent, false),
                  entry(3, 2, minute(13, 9, 41), JournalEntry::InFlight, false),
                  entry(4, 5, minute(12, 23, 59), JournalEntry::NotStarted, false)};
  // The same with the settings of its entries.
  seeds[3] = seeds[2];
  for (JournalEntry& e : seeds[3].run) e.haveSetting = true;
  // Retries: one failed twice, one waiting behind it.
  seeds[4] = seeds[3];
  seeds[4].retries = {retry(2, 2, minute(13, 9, 30), minute(13, 9, 45)),
                      retry(5, 0, minute(13, 9, 31), minute(13, 9, 45))};
  // A section of a later program.
  seeds[5] = seeds[4];
  seeds[5].otherSections = {9, 0, 4, 0, 0, 0, 1, 2, 3, 4};

  for (size_t k = 0; k < seeds.size(); ++k) {
    const std::vector<uint8_t> bytes = seeds[k].encode();
    const std::string path = folder + "/journal-" + std::to_string(k);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
      std::fprintf(stderr, "JournalRead_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
