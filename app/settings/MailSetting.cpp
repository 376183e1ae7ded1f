/*
 * Converts a MailSetting to and from its stored record and counts live instances. A record is a
 * 240-byte fixed part, made of little-endian 32-bit words and the 32-byte name, followed by the
 * 50-byte subject and then body, to, cc and extraText as length-prefixed texts. Every stored byte
 * is bitwise inverted. write and read walk the same sequence, so a field added to one must go into
 * the other at the same place. Attachments are neither written nor read here.
 */
#include "settings/MailSetting.h"

#include "platform/OpenedFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Raised by both constructors and lowered by the destructor; the defaulted assignment creates no
// object and leaves it alone.
int liveCount = 0;

// Little-endian: 0x00000FFF is stored as FF 0F 00 00, and get32 reads the bytes back in that
// order.
void put32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t get32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// Offsets inside the 240-byte fixed part of a stored record. Bytes from
// ReservedAt on are zero (before inversion), as in every file so far.
constexpr size_t FlagsAt = 0, OperationAt = 4, StartDateAt = 8, EndDateAt = 12, TimeMaskAt = 16,
                 SendTimesAt = 20, MonthMaskAt = 68, WeekMaskAt = 72, DayMaskAt = 76, NameAt = 80,
                 HolidayRuleAt = 112, EveryWeeksAt = 116, LateLimitAt = 120, ReservedAt = 124;
// The name's 32 bytes end where the holiday rule begins (80 + 32 = 112), and the 116 reserved
// bytes close the part at 240.
static_assert(NameAt + MailSetting::NameSize == HolidayRuleAt, "fixed part layout");
static_assert(ReservedAt + 116 == MailSetting::FixedSize, "fixed part layout");

// Inverting twice gives back the original bytes, so one routine both encodes and decodes; a zero
// byte is stored as 0xFF.
void invert(uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

// Inverts the caller's vector in place, so afterwards the piece holds the stored bytes, not the
// plain ones.
bool writeInverted(OpenedFile& file, std::vector<uint8_t>& piece) {
  invert(piece.data(), piece.size());
  return file.write(piece.data(), static_cast<uint32_t>(piece.size()));
}

bool readFully(OpenedFile& file, void* buffer, uint32_t size) {
  return file.read(buffer, size) == static_cast<int32_t>(size);
}

// Length word and bytes, NUL included; 0 and nothing else for an absent one.
// A text longer than the reader accepts is cut so the file always loads.
bool writeText(OpenedFile& file, const std::optional<std::string>& text, uint32_t limit) {
  // An absent text writes just a zero word, while a present empty one writes 1 and a NUL, so the
  // two stay apart on disk.
  std::vector<uint8_t> piece(4, 0);
  if (text) {
    // The length word counts the NUL, so "abc" is stored as 4, then a, b, c, 0. The cap of limit -
    // 1 keeps the word within limit: a 300-byte to becomes 255 bytes with a word of 256, which
    // readText accepts.
    const size_t length = std::min<size_t>(std::strlen(text->c_str()), limit - 1);
    put32(piece.data(), static_cast<uint32_t>(length + 1));
    piece.insert(piece.end(), text->begin(), text->begin() + length);
    piece.push_back(0);
  }
  return writeInverted(file, piece);
}

bool readText(OpenedFile& file, std::optional<std::string>& text, uint32_t limit) {
  uint8_t word[4];
  if (!readFully(file, word, sizeof word)) return false;
  invert(word, sizeof word);
  const uint32_t length = get32(word);
  if (length == 0) {
    text.reset();
    return true;
  }
  // A word above the limit fails the whole record instead of being cut.
  if (length > limit) return false;
  std::vector<uint8_t> bytes(length);
  if (!readFully(file, bytes.data(), length)) return false;
  invert(bytes.data(), length);
  // length is at least 1 here, and its last byte is forced to NUL, so the text ends at the first
  // NUL among the stored bytes.
  bytes[length - 1] = 0;
  const char* chars = reinterpret_cast<const char*>(bytes.data());
  text.emplace(chars, std::strlen(chars));
  return true;
}

}  // namespace

MailSetting::MailSetting() { ++liveCount; }

// Written out field by field so that it can count the new object; a member left out of this list
// is default-built in copies.
MailSetting::MailSetting(const MailSetting& other)
    : flags(other.flags),
      operation(other.operation),
      startDate(other.startDate),
      endDate(other.endDate),
      timeMask(other.timeMask),
      monthMask(other.monthMask),
      weekMask(other.weekMask),
      dayMask(other.dayMask),
      holidayRule(other.holidayRule),
      everyWeeks(other.everyWeeks),
      lateLimitMinutes(other.lateLimitMinutes),
      body(other.body),
      to(other.to),
      cc(other.cc),
      extraText(other.extraText),
      attachments(other.attachments) {
  std::memcpy(sendTimes, other.sendTimes, sizeof sendTimes);
  std::memcpy(name, other.name, sizeof name);
  std::memcpy(subject, other.subject, sizeof subject);
  ++liveCount;
}

MailSetting::~MailSetting() { --liveCount; }

int MailSetting::liveSettingCount() { return liveCount; }

// Goes through the copy constructor, so the clone is counted.
std::unique_ptr<MailSetting> MailSetting::clone() const {
  return std::make_unique<MailSetting>(*this);
}

bool MailSetting::equals(const MailSetting* other) const {
  const MailSetting defaults;
  const MailSetting& that = other ? *other : defaults;
  // Only the Enabled bit is compared, so records whose other flag bits differ still count as
  // equal.
  if ((flags & Enabled) != (that.flags & Enabled)) return false;
  // strncmp stops at NameSize, so names that fill all 32 bytes compare without a NUL.
  if (std::strncmp(name, that.name, NameSize) != 0) return false;
  if (startDate != that.startDate || endDate != that.endDate) return false;
  if (std::memcmp(sendTimes, that.sendTimes, sizeof sendTimes) != 0) return false;
  if (timeMask != that.timeMask || monthMask != that.monthMask || weekMask != that.weekMask ||
      dayMask != that.dayMask) {
    return false;
  }
  if (holidayRule != that.holidayRule || everyWeeks != that.everyWeeks ||
      lateLimitMinutes != that.lateLimitMinutes) {
    return false;
  }
  // The accessors read an absent text as "", so absent and empty compare equal here although they
  // are stored differently.
  if (std::strcmp(toText(), that.toText()) != 0) return false;
  if (std::strcmp(ccText(), that.ccText()) != 0) return false;
  if (std::strcmp(extraTextText(), that.extraTextText()) != 0) return false;
  if (std::strcmp(bodyText(), that.bodyText()) != 0) return false;
  if (attachments != that.attachments) return false;
  return std::strncmp(subject, that.subject, SubjectSize) == 0;
}

int MailSetting::write(OpenedFile& file) const {
  // Zero-filled, so the reserved bytes from 124 on go out as 0xFF after inversion.
  std::vector<uint8_t> fixed(FixedSize, 0);
  put32(&fixed[FlagsAt], flags);
  put32(&fixed[OperationAt], static_cast<uint32_t>(operation));
  put32(&fixed[StartDateAt], static_cast<uint32_t>(startDate));
  put32(&fixed[EndDateAt], static_cast<uint32_t>(endDate));
  put32(&fixed[TimeMaskAt], timeMask);
  for (int j = 0; j < 12; ++j)
    put32(&fixed[SendTimesAt + 4 * j], static_cast<uint32_t>(sendTimes[j]));
  put32(&fixed[MonthMaskAt], monthMask);
  put32(&fixed[WeekMaskAt], weekMask);
  put32(&fixed[DayMaskAt], dayMask);
  put32(&fixed[HolidayRuleAt], static_cast<uint32_t>(holidayRule));
  put32(&fixed[EveryWeeksAt], static_cast<uint32_t>(everyWeeks));
  put32(&fixed[LateLimitAt], static_cast<uint32_t>(lateLimitMinutes));
  std::memcpy(&fixed[NameAt], name, NameSize);
  if (!writeInverted(file, fixed)) return -1;

  // The subject goes out as all 50 bytes, including whatever follows its NUL.
  std::vector<uint8_t> subjectBytes(subject, subject + SubjectSize);
  if (!writeInverted(file, subjectBytes)) return -1;

  if (!writeText(file, body, BodyLimit)) return -1;
  if (!writeText(file, to, AddressLimit)) return -1;
  if (!writeText(file, cc, AddressLimit)) return -1;
  if (!writeText(file, extraText, AddressLimit)) return -1;
  return 0;
}

std::unique_ptr<MailSetting> MailSetting::read(OpenedFile& file) {
  auto setting = std::make_unique<MailSetting>();

  uint8_t fixed[FixedSize];
  // On any short read the function returns null, and the unique_ptr frees the partly filled
  // setting, which also lowers the count.
  if (!readFully(file, fixed, FixedSize)) return nullptr;
  invert(fixed, FixedSize);
  // The name's last byte is forced to NUL, so a stored name that fills all 32 bytes comes back
  // with 31.
  fixed[NameAt + NameSize - 1] = 0;
  // Bits 16 to 19 are cleared whatever the file holds; other unknown bits are kept.
  setting->flags = get32(&fixed[FlagsAt]) & ~OwnershipBits;
  setting->operation = static_cast<int32_t>(get32(&fixed[OperationAt]));
  setting->startDate = static_cast<int32_t>(get32(&fixed[StartDateAt]));
  setting->endDate = static_cast<int32_t>(get32(&fixed[EndDateAt]));
  setting->timeMask = get32(&fixed[TimeMaskAt]);
  for (int j = 0; j < 12; ++j)
    setting->sendTimes[j] = static_cast<int32_t>(get32(&fixed[SendTimesAt + 4 * j]));
  setting->monthMask = get32(&fixed[MonthMaskAt]);
  setting->weekMask = get32(&fixed[WeekMaskAt]);
  setting->dayMask = get32(&fixed[DayMaskAt]);
  setting->holidayRule = static_cast<int32_t>(get32(&fixed[HolidayRuleAt]));
  setting->everyWeeks = static_cast<int32_t>(get32(&fixed[EveryWeeksAt]));
  setting->lateLimitMinutes = static_cast<int32_t>(get32(&fixed[LateLimitAt]));
  std::memcpy(setting->name, &fixed[NameAt], NameSize);

  uint8_t subjectBytes[SubjectSize];
  if (!readFully(file, subjectBytes, SubjectSize)) return nullptr;
  invert(subjectBytes, SubjectSize);
  // A subject that fills its field without a NUL is cut to the field.
  subjectBytes[SubjectSize - 1] = 0;
  std::memcpy(setting->subject, subjectBytes, SubjectSize);

  // The texts are read in the order write() stored them, and a length word above its limit fails
  // the record.
  if (!readText(file, setting->body, BodyLimit)) return nullptr;
  if (!readText(file, setting->to, AddressLimit)) return nullptr;
  if (!readText(file, setting->cc, AddressLimit)) return nullptr;
  if (!readText(file, setting->extraText, AddressLimit)) return nullptr;
  return setting;
}
