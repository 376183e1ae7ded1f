/*
 * Converts the settings kept after the save file's records to and from a sealed byte section.
 * encode writes an entry only for content that differs from its default, adds the unknown entries
 * kept from the last read, and then puts the header in front and a SHA-256 seal behind. decode
 * checks the magic, bounds, version, declared length and seal before it walks the entries. It
 * fills a fresh object and moves it into `out` only if every entry is accepted, so a failure
 * leaves `out` as it was.
 */
#include "settings/SaveFileExtension.h"

#include "platform/LittleEndian.h"
#include "platform/Sha256.h"
#include "settings/MailSetting.h"

#include <cstring>
#include <utility>

namespace {

constexpr auto put16 = &LittleEndian::put16;
constexpr auto put32 = &LittleEndian::put32;
constexpr auto get16 = &LittleEndian::get16;
constexpr auto get32 = &LittleEndian::get32;

const uint8_t Magic[4] = {'Z', 'E', 'X', 'T'};
// Magic, version and entry length: 10 bytes, so the first entry starts at offset 10.
constexpr size_t HeaderSize = 4 + 2 + 4;
constexpr size_t EntryHeaderSize = 2 + 2 + 4;
constexpr size_t SealSize = 32;
static_assert(sizeof(Sha256::Digest) == SealSize, "seal is a SHA-256");
static_assert(SaveFileExtension::ScopeCount == OccurrenceMarks::SlotCount,
              "a mark's slot is a scope");

// Bits of the DaysOff entry. Saturday and Sunday together give 3.
constexpr uint32_t Saturday = 1u << 0, Sunday = 1u << 1, NationalHolidays = 1u << 2,
                   YearEnd = 1u << 3;

// Always writes the ProgramWide scope. Per-setting entries go through putSettingEntry.
void putEntry(std::vector<uint8_t>& out, uint16_t tag, const std::vector<uint8_t>& bytes) {
  put16(out, tag);
  put16(out, SaveFileExtension::ProgramWide);
  put32(out, static_cast<uint32_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

uint32_t daysOffBits(const BusinessDays& days) {
  return (days.saturday ? Saturday : 0) | (days.sunday ? Sunday : 0) |
         (days.nationalHolidays ? NationalHolidays : 0) | (days.yearEnd ? YearEnd : 0);
}

std::vector<uint8_t> dateList(const std::vector<int32_t>& dates) {
  std::vector<uint8_t> bytes;
  for (int32_t date : dates) put32(bytes, static_cast<uint32_t>(date));
  return bytes;
}

// Appends one date for each 4 bytes, so a 12-byte body gives three dates. An empty body adds
// nothing and still succeeds.
bool readDates(const uint8_t* body, uint32_t length, std::vector<int32_t>& dates) {
  if (length % 4 != 0) return false;
  for (uint32_t at = 0; at < length; at += 4)
    dates.push_back(static_cast<int32_t>(get32(body + at)));
  return true;
}

std::vector<uint8_t> pathList(const std::vector<std::string>& paths) {
  std::vector<uint8_t> bytes;
  for (const std::string& path : paths) {
    put32(bytes, static_cast<uint32_t>(path.size()));
    bytes.insert(bytes.end(), path.begin(), path.end());
  }
  return bytes;
}

// Each path is a 4-byte length followed by its bytes. A 9-byte body holding length 5 and "a.txt"
// ends exactly at 9. A zero length, a length past the body, an embedded NUL, or a final count
// outside 1..MaxAttachments rejects the entry.
bool readPaths(const uint8_t* body, uint32_t length, std::vector<std::string>& paths) {
  uint32_t at = 0;
  while (at < length) {
    if (length - at < 4) return false;
    const uint32_t size = get32(body + at);
    at += 4;
    if (size == 0 || size > length - at) return false;
    const char* text = reinterpret_cast<const char*>(body + at);
    if (std::memchr(text, 0, size) != nullptr) return false;
    paths.emplace_back(text, size);
    at += size;
  }
  return !paths.empty() && paths.size() <= MailSetting::MaxAttachments;
}

void putSettingEntry(std::vector<uint8_t>& out, uint16_t tag, uint16_t index,
                     const std::vector<uint8_t>& bytes) {
  put16(out, tag);
  put16(out, index);
  put32(out, static_cast<uint32_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Marks are kept in slot order, so each setting's are one run of them.
std::vector<uint8_t> markList(const OccurrenceMarks& marks, int slot) {
  // Empty when the slot has no marks, and encode then writes no entry for it.
  std::vector<uint8_t> bytes;
  for (const OccurrenceMarks::Mark& mark : marks.all()) {
    if (mark.slot != slot) continue;
    put32(bytes, static_cast<uint32_t>(mark.date));
    put32(bytes, static_cast<uint32_t>(mark.time));
    put32(bytes, mark.kind);
  }
  return bytes;
}

// A 24-byte body gives two marks. The body is rejected if it is empty or not a multiple of 12, if
// a time is not a time of day, if a kind is neither Skipped nor SentEarly, or if an occurrence
// repeats one already read for this slot.
bool readMarks(const uint8_t* body, uint32_t length, int slot, OccurrenceMarks& marks) {
  if (length == 0 || length % SaveFileExtension::MarkSize != 0) return false;
  for (uint32_t at = 0; at < length; at += SaveFileExtension::MarkSize) {
    OccurrenceMarks::Mark mark;
    mark.slot = slot;
    mark.date = static_cast<int32_t>(get32(body + at));
    mark.time = static_cast<int32_t>(get32(body + at + 4));
    const uint32_t kind = get32(body + at + 8);
    if (!OccurrenceMarks::isTimeOfDay(mark.time) ||
        (kind != OccurrenceMarks::Skipped && kind != OccurrenceMarks::SentEarly) ||
        marks.find(slot, mark.date, mark.time))
      return false;
    mark.kind = static_cast<OccurrenceMarks::Kind>(kind);
    marks.set(mark);
  }
  return true;
}

}  // namespace

std::vector<uint8_t> SaveFileExtension::encode() const {
  const BusinessDays defaults;
  std::vector<uint8_t> entries;
  const uint32_t bits = daysOffBits(businessDays);
  // Compares against a default-constructed BusinessDays, so the default days off write no entry.
  if (bits != daysOffBits(defaults)) {
    std::vector<uint8_t> bytes;
    put32(bytes, bits);
    putEntry(entries, DaysOffTag, bytes);
  }
  if (!businessDays.extraHolidays.empty())
    putEntry(entries, ExtraHolidaysTag, dateList(businessDays.extraHolidays));
  if (!businessDays.notHolidays.empty())
    putEntry(entries, NotHolidaysTag, dateList(businessDays.notHolidays));
  if (!businessDays.companyHolidays.empty()) {
    std::vector<uint8_t> bytes;
    for (const BusinessDays::Range& range : businessDays.companyHolidays) {
      put32(bytes, static_cast<uint32_t>(range.first));
      put32(bytes, static_cast<uint32_t>(range.last));
    }
    putEntry(entries, CompanyHolidaysTag, bytes);
  }
  // Per-setting entries follow the program-wide ones, in index order, and only for settings that
  // have files.
  for (uint16_t index = 0; index < ScopeCount; ++index) {
    if (attachments[index].empty()) continue;
    putSettingEntry(entries, AttachmentsTag, index, pathList(attachments[index]));
  }
  for (uint16_t index = 0; index < ScopeCount; ++index) {
    const std::vector<uint8_t> bytes = markList(marks, index);
    if (!bytes.empty()) putSettingEntry(entries, MarksTag, index, bytes);
  }
  if (planWindow.width != 0 || planWindow.height != 0) {
    std::vector<uint8_t> bytes;
    put32(bytes, static_cast<uint32_t>(planWindow.width));
    put32(bytes, static_cast<uint32_t>(planWindow.height));
    putEntry(entries, PlanWindowTag, bytes);
  }
  // Whole unknown entries, headers included, go back after the known ones in the order they were
  // read.
  entries.insert(entries.end(), otherEntries.begin(), otherEntries.end());
  // Nothing to write means no section at all, so a file that is default throughout keeps its
  // bytes.
  if (entries.empty()) return {};

  std::vector<uint8_t> out(Magic, Magic + sizeof Magic);
  put16(out, Version);
  put32(out, static_cast<uint32_t>(entries.size()));
  out.insert(out.end(), entries.begin(), entries.end());
  // The seal covers the header and the entries, and is appended last.
  const Sha256::Digest seal = Sha256::digest(out.data(), out.size());
  out.insert(out.end(), seal.begin(), seal.end());
  return out;
}

const char* SaveFileExtension::decode(const uint8_t* data, size_t size, SaveFileExtension& out) {
  if (size < sizeof Magic || std::memcmp(data, Magic, sizeof Magic) != 0) return "bad magic";
  // A valid section is at least 42 bytes long: a 10-byte header plus a 32-byte seal.
  if (size < HeaderSize + SealSize || size > MaxSize) return "bad length";
  // Checked before the seal: another version may seal otherwise.
  if (get16(data + 4) != Version) return "other version";
  const uint32_t length = get32(data + 6);
  // The declared length must match exactly. A 50-byte section must declare 8.
  if (length != size - HeaderSize - SealSize) return "bad length";
  const Sha256::Digest seal = Sha256::digest(data, HeaderSize + length);
  if (std::memcmp(seal.data(), data + HeaderSize + length, SealSize) != 0) return "bad checksum";

  SaveFileExtension read;
  // Tags 1 to 7 and scopes 0 to 19 each fit in one bit of these masks.
  uint32_t seen = 0;       // bit t: tag t already read
  uint32_t marksSeen = 0;  // bit i: setting i's marks already read
  const uint8_t* p = data + HeaderSize;
  const uint8_t* const end = p + length;
  while (p != end) {
    if (static_cast<size_t>(end - p) < EntryHeaderSize) return "bad length";
    const uint16_t tag = get16(p);
    const uint16_t scope = get16(p + 2);
    const uint32_t entryLength = get32(p + 4);
    // Compares against the bytes left after the entry header, which the check above ensures exist,
    // so no sum can overflow.
    if (entryLength > static_cast<size_t>(end - p) - EntryHeaderSize) return "bad length";
    if (scope != ProgramWide && scope >= ScopeCount) return "bad scope";
    const uint8_t* body = p + EntryHeaderSize;
    // Only these tags are limited to one occurrence here. Unknown tags may repeat and may use any
    // scope that passed the scope check.
    const bool programWide =
        (tag >= DaysOffTag && tag <= CompanyHolidaysTag) || tag == PlanWindowTag;
    if (programWide) {
      // Such an entry comes once.
      if (scope != ProgramWide || (seen & 1u << tag) != 0) return "bad entry";
      seen |= 1u << tag;
    }
    BusinessDays& days = read.businessDays;
    switch (tag) {
      case DaysOffTag: {
        if (entryLength != 4) return "bad entry";
        const uint32_t bits = get32(body);
        days.saturday = (bits & Saturday) != 0;
        days.sunday = (bits & Sunday) != 0;
        days.nationalHolidays = (bits & NationalHolidays) != 0;
        days.yearEnd = (bits & YearEnd) != 0;
        break;
      }
      case ExtraHolidaysTag:
        if (!readDates(body, entryLength, days.extraHolidays)) return "bad entry";
        break;
      case NotHolidaysTag:
        if (!readDates(body, entryLength, days.notHolidays)) return "bad entry";
        break;
      case CompanyHolidaysTag:
        if (entryLength % 8 != 0) return "bad entry";
        for (uint32_t at = 0; at < entryLength; at += 8) {
          days.companyHolidays.push_back(
              {static_cast<int32_t>(get32(body + at)), static_cast<int32_t>(get32(body + at + 4))});
        }
        break;
      case AttachmentsTag:
        // A list that is already filled means a second entry for this setting, because readPaths
        // never accepts an empty one.
        if (scope == ProgramWide || !read.attachments[scope].empty() ||
            !readPaths(body, entryLength, read.attachments[scope]))
          return "bad entry";
        break;
      case MarksTag: {
        // Each setting's marks come in one entry.
        if (scope == ProgramWide || (marksSeen & 1u << scope) != 0 ||
            !readMarks(body, entryLength, scope, read.marks))
          return "bad entry";
        marksSeen |= 1u << scope;
        break;
      }
      case PlanWindowTag:
        if (entryLength != 8) return "bad entry";
        read.planWindow.width = static_cast<int32_t>(get32(body));
        read.planWindow.height = static_cast<int32_t>(get32(body + 4));
        break;
      // The bytes are kept from p, not from body, so the entry header goes back with them.
      default: read.otherEntries.insert(read.otherEntries.end(), p, body + entryLength); break;
    }
    p = body + entryLength;
  }
  // Reached only after every entry is accepted, which keeps `out` untouched on any failure.
  out = std::move(read);
  return nullptr;
}

bool SaveFileExtension::operator==(const SaveFileExtension& other) const {
  // Unknown entries are compared byte for byte, including their order.
  return businessDays == other.businessDays && attachments == other.attachments &&
         marks == other.marks && planWindow == other.planWindow &&
         otherEntries == other.otherEntries;
}
