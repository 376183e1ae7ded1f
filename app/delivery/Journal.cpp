/*
 * Turns the scheduler's journal into a sealed byte file and reads it back. The journal holds the
 * latest examined minute, the run's entries, 32 setting bytes per occurrence and the pending
 * retries. encode writes a header (magic, version, body length), then sections that each carry a
 * 16-bit tag and a 32-bit length, then a SHA-256 over the header and sections. decode checks all
 * of that before it accepts any section, so a cut or altered file is rejected whole. Sections with
 * unknown tags are kept as raw bytes and written back. save writes beside the target and then
 * replaces it.
 */
#include "delivery/Journal.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>

#include "platform/FileSystem.h"
#include "platform/OpenedFile.h"
#include "platform/LittleEndian.h"
#include "platform/Sha256.h"

namespace {

constexpr auto put16 = &LittleEndian::put16;
constexpr auto put32 = &LittleEndian::put32;
constexpr auto get16 = &LittleEndian::get16;
constexpr auto get32 = &LittleEndian::get32;

const uint8_t kMagic[4] = {'Z', 'J', 'N', 'L'};
// Magic 4 + version 2 + body length 4 = 10 bytes.
const size_t kHeaderSize = 4 + 2 + 4;
const size_t kSealSize = 32;
// Five 16-bit fields (year, month, day, hour, minute); seconds and weekday are dropped.
const size_t kTimeSize = 5 * 2;
// Slot 2 + time index 2 + due time 10 + state byte 1 = 15 bytes.
const size_t kEntrySize = 2 + 2 + kTimeSize + 1;
// Slot, index, due, attempts, next, first failure and the 32 setting bytes: 2 + 2 + 10 + 2 + 10 +
// 10 + 32 = 68 bytes.
const size_t kRetrySize = 2 + 2 + kTimeSize + 2 + kTimeSize + kTimeSize + 32;
// 2 + 2 + 10 + 32 = 46 bytes.
const size_t kRunSettingSize = 2 + 2 + kTimeSize + 32;
// Far more than a catch-up over years of twenty settings could plan.
const uint32_t kMaxEntries = 1u << 20;

// The field order must match the offsets 0, 2, 4, 6 and 8 that getTime reads.
void putTime(std::vector<uint8_t>& out, const LocalTime& time) {
  put16(out, time.year);
  put16(out, time.month);
  put16(out, time.day);
  put16(out, time.hour);
  put16(out, time.minute);
}

// The weekday is not stored: nothing reads it from here.
LocalTime getTime(const uint8_t* p) {
  LocalTime time{};
  time.year = get16(p);
  time.month = get16(p + 2);
  time.day = get16(p + 4);
  time.hour = get16(p + 6);
  time.minute = get16(p + 8);
  return time;
}

// The entry count of a section that holds a 32-bit count and that many
// entries of entrySize bytes; -1 when its length says otherwise.
int64_t countedEntries(const uint8_t* body, uint32_t length, size_t entrySize) {
  if (length < 4) return -1;
  const uint32_t count = get32(body);
  // The count is capped before the product is taken, and the length must match exactly. For
  // example, a run of two entries needs 4 + 2 * 15 = 34 bytes; any other length rejects the
  // section.
  if (count > kMaxEntries || length != 4 + count * entrySize) return -1;
  return count;
}

// What tells one occurrence from another: the slot, the send time and the
// minute it fell due.
std::vector<uint16_t> occurrenceKey(const JournalEntry& entry) {
  // State and setting are left out, so a run-setting record matches its entry whatever the entry's
  // state.
  return {static_cast<uint16_t>(entry.slot),
          static_cast<uint16_t>(entry.timeIndex),
          entry.due.year,
          entry.due.month,
          entry.due.day,
          entry.due.hour,
          entry.due.minute};
}

bool sameMinute(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute;
}

}  // namespace

bool JournalEntry::operator==(const JournalEntry& other) const {
  // Setting bytes are compared only when present, so two entries without a setting compare equal
  // whatever those bytes hold.
  return slot == other.slot && timeIndex == other.timeIndex && sameMinute(due, other.due) &&
         state == other.state && haveSetting == other.haveSetting &&
         (!haveSetting || setting == other.setting);
}

bool JournalRetry::operator==(const JournalRetry& other) const {
  return slot == other.slot && timeIndex == other.timeIndex && sameMinute(due, other.due) &&
         attempts == other.attempts && sameMinute(next, other.next) &&
         sameMinute(firstFailure, other.firstFailure) && setting == other.setting;
}

bool Journal::operator==(const Journal& other) const {
  return haveExamined == other.haveExamined &&
         (!haveExamined || sameMinute(examined, other.examined)) && run == other.run &&
         retries == other.retries && otherSections == other.otherSections;
}

std::vector<uint8_t> Journal::encode() const {
  std::vector<uint8_t> sections;
  // Written only when set; decode then leaves haveExamined false.
  if (haveExamined) {
    put16(sections, ExaminedTag);
    put32(sections, kTimeSize);
    putTime(sections, examined);
  }
  put16(sections, RunTag);
  // The section length includes the 4-byte count.
  put32(sections, static_cast<uint32_t>(4 + run.size() * kEntrySize));
  put32(sections, static_cast<uint32_t>(run.size()));
  for (const JournalEntry& entry : run) {
    put16(sections, static_cast<uint32_t>(entry.slot));
    put16(sections, static_cast<uint32_t>(entry.timeIndex));
    putTime(sections, entry.due);
    sections.push_back(entry.state);
  }
  // Settings travel in their own section, keyed by occurrence, and only when some entry has one;
  // decode attaches them back by key.
  size_t withSetting = 0;
  for (const JournalEntry& entry : run) withSetting += entry.haveSetting ? 1 : 0;
  if (withSetting != 0) {
    put16(sections, RunSettingTag);
    put32(sections, static_cast<uint32_t>(4 + withSetting * kRunSettingSize));
    put32(sections, static_cast<uint32_t>(withSetting));
    for (const JournalEntry& entry : run) {
      if (!entry.haveSetting) continue;
      put16(sections, static_cast<uint32_t>(entry.slot));
      put16(sections, static_cast<uint32_t>(entry.timeIndex));
      putTime(sections, entry.due);
      sections.insert(sections.end(), entry.setting.begin(), entry.setting.end());
    }
  }
  // Only when there are any: a journal without retries stays as before.
  if (!retries.empty()) {
    put16(sections, RetryTag);
    put32(sections, static_cast<uint32_t>(4 + retries.size() * kRetrySize));
    put32(sections, static_cast<uint32_t>(retries.size()));
    for (const JournalRetry& retry : retries) {
      put16(sections, static_cast<uint32_t>(retry.slot));
      put16(sections, static_cast<uint32_t>(retry.timeIndex));
      putTime(sections, retry.due);
      put16(sections, static_cast<uint32_t>(retry.attempts));
      putTime(sections, retry.next);
      putTime(sections, retry.firstFailure);
      sections.insert(sections.end(), retry.setting.begin(), retry.setting.end());
    }
  }
  // Unknown sections always follow the known ones, whatever their place in the file they were read
  // from.
  sections.insert(sections.end(), otherSections.begin(), otherSections.end());

  std::vector<uint8_t> out(kMagic, kMagic + 4);
  put16(out, Version);
  // The length covers the sections only, while the seal covers the header and the sections.
  put32(out, static_cast<uint32_t>(sections.size()));
  out.insert(out.end(), sections.begin(), sections.end());
  const Sha256::Digest seal = Sha256::digest(out.data(), out.size());
  out.insert(out.end(), seal.begin(), seal.end());
  return out;
}

bool Journal::decode(const uint8_t* data, size_t size, Journal& out) {
  // This guarantees at least 42 bytes before the header fields are read, and it keeps size - 42
  // from going below zero further down.
  if (size < kHeaderSize + kSealSize || std::memcmp(data, kMagic, 4) != 0) return false;
  if (get16(data + 4) != Version) return false;
  const uint32_t length = get32(data + 6);
  if (length != size - kHeaderSize - kSealSize) return false;
  const Sha256::Digest seal = Sha256::digest(data, kHeaderSize + length);
  // The seal is checked before any section is parsed.
  if (std::memcmp(seal.data(), data + kHeaderSize + length, kSealSize) != 0) return false;

  Journal read;
  bool haveRun = false;
  bool haveRetries = false;
  bool haveSettings = false;
  std::map<std::vector<uint16_t>, std::array<uint8_t, 32>> settings;
  const uint8_t* p = data + kHeaderSize;
  const uint8_t* const end = p + length;
  while (p != end) {
    if (end - p < 6) return false;
    const uint16_t tag = get16(p);
    const uint32_t sectionLength = get32(p + 2);
    // The earlier check left at least 6 bytes, so the remaining body room cannot go below zero.
    if (sectionLength > static_cast<size_t>(end - p - 6)) return false;
    const uint8_t* body = p + 6;
    switch (tag) {
      case ExaminedTag:
        // A repeated section, or one of the wrong size, rejects the whole file.
        if (read.haveExamined || sectionLength != kTimeSize) return false;
        read.haveExamined = true;
        read.examined = getTime(body);
        break;
      case RunTag: {
        const int64_t count = countedEntries(body, sectionLength, kEntrySize);
        // The count was matched to sectionLength first, so every entry read below stays inside the
        // section.
        if (haveRun || count < 0) return false;
        haveRun = true;
        read.run.reserve(static_cast<size_t>(count));
        for (int64_t k = 0; k < count; ++k) {
          const uint8_t* e = body + 4 + k * kEntrySize;
          JournalEntry entry;
          entry.slot = get16(e);
          entry.timeIndex = get16(e + 2);
          entry.due = getTime(e + 4);
          // A state byte above Ended rejects the file instead of being cast into the enum.
          if (e[4 + kTimeSize] > JournalEntry::Ended) return false;
          entry.state = static_cast<JournalEntry::State>(e[4 + kTimeSize]);
          read.run.push_back(entry);
        }
        break;
      }
      case RetryTag: {
        const int64_t count = countedEntries(body, sectionLength, kRetrySize);
        if (haveRetries || count < 0) return false;
        haveRetries = true;
        read.retries.reserve(static_cast<size_t>(count));
        for (int64_t k = 0; k < count; ++k) {
          const uint8_t* e = body + 4 + k * kRetrySize;
          JournalRetry retry;
          retry.slot = get16(e);
          retry.timeIndex = get16(e + 2);
          retry.due = getTime(e + 4);
          retry.attempts = get16(e + 4 + kTimeSize);
          retry.next = getTime(e + 6 + kTimeSize);
          retry.firstFailure = getTime(e + 6 + 2 * kTimeSize);
          std::memcpy(retry.setting.data(), e + 6 + 3 * kTimeSize, retry.setting.size());
          read.retries.push_back(retry);
        }
        break;
      }
      case RunSettingTag: {
        const int64_t count = countedEntries(body, sectionLength, kRunSettingSize);
        if (haveSettings || count < 0) return false;
        haveSettings = true;
        for (int64_t k = 0; k < count; ++k) {
          const uint8_t* e = body + 4 + k * kRunSettingSize;
          JournalEntry keyed;
          keyed.slot = get16(e);
          keyed.timeIndex = get16(e + 2);
          keyed.due = getTime(e + 4);
          std::array<uint8_t, 32> digest;
          std::memcpy(digest.data(), e + 4 + kTimeSize, digest.size());
          // The first record of an occurrence counts.
          settings.emplace(occurrenceKey(keyed), digest);
        }
        break;
      }
      // The whole section, its 6-byte tag and length included, is kept so that encode can write it
      // back as it was.
      default: read.otherSections.insert(read.otherSections.end(), p, body + sectionLength); break;
    }
    p = body + sectionLength;
  }
  // A run section is required; a file without one is rejected.
  if (!haveRun) return false;
  // Each entry takes the setting recorded for its occurrence; one of a
  // program that wrote none stays without.
  for (JournalEntry& entry : read.run) {
    const auto found = settings.find(occurrenceKey(entry));
    if (found == settings.end()) continue;
    entry.haveSetting = true;
    entry.setting = found->second;
  }
  // out changes only here, so every failing path leaves the caller's journal as it was.
  out = std::move(read);
  return true;
}

std::string Journal::pathBeside(const std::string& saveFilePath) {
  const size_t slash = saveFilePath.find_last_of("\\/");
  // With no folder in the path, the result is the bare file name.
  return (slash == std::string::npos ? std::string() : saveFilePath.substr(0, slash + 1)) +
         FileName;
}

bool Journal::load(FileSystem& files, const std::string& path, Journal& out) {
  std::unique_ptr<OpenedFile> in = files.openForRead(path);
  // A missing file and a damaged one both give false.
  if (!in) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  for (;;) {
    const int32_t count = in->read(buffer, sizeof buffer);
    if (count < 0) return false;
    if (count == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + count);
    // A journal that big is not one of ours.
    if (bytes.size() > kHeaderSize + kSealSize + 64 +
                           size_t(kMaxEntries) * (kEntrySize + kRetrySize + kRunSettingSize))
      return false;
  }
  return decode(bytes.data(), bytes.size(), out);
}

bool Journal::save(FileSystem& files, const std::string& path) const {
  const std::vector<uint8_t> bytes = encode();
  // The journal is written beside the target first, so a failed save leaves the previous journal
  // in place.
  const std::string newPath = path + ".new";
  std::unique_ptr<OpenedFile> out = files.openForWrite(newPath);
  if (!out) return false;
  const bool written = out->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // A failed close counts as a failed save too, as does a failed write or replace.
  if (!out->close() || !written || !files.replace(newPath, path)) {
    // The file is released before it is removed.
    out.reset();
    files.remove(newPath);
    return false;
  }
  return true;
}
