#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/LocalTime.h"

class FileSystem;

// One due occurrence of the run in progress, and how far its attempt got.
struct JournalEntry {
  enum State : uint8_t {
    NotStarted = 0,
    InFlight = 1,  // connecting or talking, the end of the message not yet sent
    EndSent = 2,   // the final dot went out; whether the server took it is not known
    Ended = 3,     // delivered, failed or told as unknown: never attempted again
  };
  int slot = 0;       // from 0
  int timeIndex = 0;  // which of the setting's send times (j)
  LocalTime due{};    // the day examined with the send time; seconds zero
  State state = NotStarted;
  // The SHA-256 of the setting as it was handed over (journals of an older
  // program have none).
  bool haveSetting = false;
  std::array<uint8_t, 32> setting{};

  bool operator==(const JournalEntry& other) const;
};

// A due occurrence waiting for another attempt: one whose attempt failed
// for a passing reason, or one that waits behind such a failure (attempts 0).
struct JournalRetry {
  int slot = 0;
  int timeIndex = 0;
  LocalTime due{};
  int attempts = 0;                   // attempts made and failed
  LocalTime next{};                   // when it is tried again
  LocalTime firstFailure{};           // when the first attempt failed (attempts > 0)
  std::array<uint8_t, 32> setting{};  // the SHA-256 of the setting as it was sent

  bool operator==(const JournalRetry& other) const;
};

// What must survive a crash to send every due mail exactly once: the latest
// minute examined and the progress of the run handed over last. Kept in a
// small file beside the save file, swapped in whole like the save file and
// sealed with a SHA-256; a file that is missing, damaged or of another
// layout reads as no journal at all.
//
// The file: "ZJNL", a 16-bit version, a 32-bit length of the sections, the
// sections, then the SHA-256 of all that. A section is a 16-bit tag, a 32-bit
// length and its bytes; sections of tags this reader does not know are kept
// as they are, so a later addition (pending retries) survives an older
// program. Numbers are little-endian. The settings of the run's entries are
// a section of their own, each keyed by its occurrence: an older program
// keeps it as it is while its run changes, so it may name entries gone.
class Journal {
 public:
  static constexpr const char* FileName = "zendrik.jnl";
  static constexpr uint16_t Version = 1;
  enum Tag : uint16_t { ExaminedTag = 1, RunTag = 2, RetryTag = 3, RunSettingTag = 4 };

  bool haveExamined = false;
  LocalTime examined{};  // year, month, day, hour and minute only
  // The entries of the run not yet ended, in the order they are sent.
  std::vector<JournalEntry> run;
  // The occurrences waiting for another attempt, in the order they go.
  std::vector<JournalRetry> retries;
  // Whole sections (tag, length, bytes) of tags unknown here.
  std::vector<uint8_t> otherSections;

  std::vector<uint8_t> encode() const;
  // False (and `out` untouched) for anything but a whole, sealed journal.
  static bool decode(const uint8_t* data, size_t size, Journal& out);

  // The journal's path: the save file's folder with FileName.
  static std::string pathBeside(const std::string& saveFilePath);
  // False when there is no readable, valid journal at path.
  static bool load(FileSystem& files, const std::string& path, Journal& out);
  // Writes path + ".new", commits it and swaps it in; false when any step
  // failed (the previous journal then stays as it was).
  bool save(FileSystem& files, const std::string& path) const;
  bool operator==(const Journal& other) const;
};
