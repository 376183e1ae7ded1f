#pragma once

#include "settings/BusinessDays.h"
#include "settings/OccurrenceMarks.h"

#include <array>
#include <string>

#include <cstddef>
#include <cstdint>
#include <vector>

// What the save file holds after its twentieth record: settings later than
// the record layout. Readers of earlier versions stop after the records, so
// such a file still loads there; a file without it stands for the defaults,
// and nothing is written while everything is default, so such a file keeps
// its bytes.
//
// The section, numbers little-endian and not inverted:
//   0   4  "ZEXT"
//   4   2  version, 1
//   6   4  n, the length of the entries
//   10  n  entries, each: tag (2), scope (2), length (4), that many bytes
//   10+n 32 SHA-256 of bytes 0 to 10+n
// and then the end of the file. A scope is a setting's index 0..19, or
// ProgramWide. Entries of tags unknown here are kept as they are and written
// back, so a later addition survives this program (a setting's entry stays
// with its index, whatever this program does to that setting); a new
// version number is only for a change that a reader of this one must not
// take for its own.
//
// The tags, all program-wide; one left out stands for its default:
//   1 DaysOff: 4 bytes, bit 0 Saturdays, 1 Sundays, 2 the law's holidays,
//     3 12/29-1/3; the other bits are 0 (a later choice takes a tag of its
//     own, since this reader drops them)
//   2 ExtraHolidays, 3 NotHolidays: a date (4) per day
//   4 CompanyHolidays: first and last date (4 + 4) per range
// Dates are kept as stored, sensible or not. Per setting (its index as the
// scope), at most once each:
//   5 Attachments: per file, its path's length (4) and the path in UTF-8;
//     1 to MailSetting::MaxAttachments files, none empty or holding a NUL
//   6 Marks: the setting's occurrences the user skipped or sent early, 12
//     bytes each: the date the occurrence goes on (4, yyyymmdd), its send
//     time (4, hhmm, a time of day), the kind (4: 1 skipped, 2 sent early);
//     at least one, each occurrence once, in any order (written in date and
//     time order)
// And program-wide again:
//   7 PlanWindow: the send plan window's size as the user left it, width
//     and height (4 + 4) in pixels at 96 DPI; left out while never resized
class SaveFileExtension {
 public:
  static constexpr uint16_t Version = 1;
  static constexpr uint16_t ProgramWide = 0xFFFF;
  static constexpr uint16_t ScopeCount = 20;  // the save file's slots
  // Longest section read: far beyond any calendar a user keeps, short enough
  // that a damaged file costs nothing to read.
  static constexpr size_t MaxSize = 1u << 20;
  enum Tag : uint16_t {
    DaysOffTag = 1,
    ExtraHolidaysTag = 2,
    NotHolidaysTag = 3,
    CompanyHolidaysTag = 4,
    AttachmentsTag = 5,
    MarksTag = 6,
    PlanWindowTag = 7,
  };
  static constexpr uint32_t MarkSize = 4 + 4 + 4;

  BusinessDays businessDays;
  // The files each setting attaches, by its index.
  std::array<std::vector<std::string>, ScopeCount> attachments;
  // The occurrences skipped or sent early, each under its setting's index.
  OccurrenceMarks marks;
  // The send plan window's size at 96 DPI; 0 x 0 for its default.
  struct WindowSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const WindowSize& other) const {
      return width == other.width && height == other.height;
    }
  };
  WindowSize planWindow;
  // Whole entries (tag, scope, length, bytes) of tags unknown here, in the
  // order read.
  std::vector<uint8_t> otherEntries;

  // The section, or nothing when it would hold no entry.
  std::vector<uint8_t> encode() const;
  // Null with `out` filled, or why the bytes are no section this reader
  // takes (`out` untouched).
  static const char* decode(const uint8_t* data, size_t size, SaveFileExtension& out);
  bool operator==(const SaveFileExtension& other) const;
};
