/*
 * Implements an in-memory FileSystem over the files map, with flags and the held set to make
 * opens, replaces and removes fail. Opened files are MemoryFile objects. Reads come from a copy of
 * the bytes taken at open, while each write appends straight into files[path], counts in
 * writeCount and calls changed(). openForWrite empties the entry at open, so a save that fails
 * partway leaves a truncated file in view. openToSend can make reads break at a per-path offset
 * taken from breaksAfter.
 */
#include "testing/MemoryFileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Reads a copy taken at open; writes go straight into the store, so a failed
// save shows exactly what it left behind.
class MemoryFile : public OpenedFile {
 public:
  MemoryFile(MemoryFileSystem& store, std::string path, std::vector<uint8_t> bytes,
             size_t breaksAfter = SIZE_MAX)
      : store_(store),
        path_(std::move(path)),
        bytes_(std::move(bytes)),
        breaksAfter_(breaksAfter) {}

  int32_t read(void* buffer, uint32_t size) override {
    // At or past breaksAfter_ the file acts broken and read returns -1. Before it, a read is
    // clipped to stop there: at position 8 with breaksAfter_ 10 and size 100, at most 2 bytes come
    // back, then -1.
    if (position_ >= breaksAfter_) return -1;
    size = static_cast<uint32_t>(std::min<size_t>(size, breaksAfter_ - position_));
    // At the end of the data, count is 0 and read returns 0.
    const size_t count = std::min<size_t>(size, bytes_.size() - position_);
    if (count) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return static_cast<int32_t>(count);
  }

  bool write(const void* data, uint32_t size) override {
    ++store_.writeCount;
    // Only the write whose running number equals failWriteAt fails; bytes from earlier writes stay
    // in the file.
    if (store_.failWriteAt == store_.writeCount) return false;
    std::vector<uint8_t>& file = store_.files[path_];
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    file.insert(file.end(), bytes, bytes + size);
    store_.changed();
    return true;
  }

  bool close() override { return true; }

 private:
  MemoryFileSystem& store_;
  std::string path_;
  std::vector<uint8_t> bytes_;
  size_t breaksAfter_;
  size_t position_ = 0;
};

}  // namespace

std::unique_ptr<OpenedFile> MemoryFileSystem::openForRead(const std::string& path) {
  auto found = files.find(path);
  // openRefused_ is true only when the file exists but the open is refused, and it is reset on
  // every call.
  openRefused_ = found != files.end() && (failOpenForRead || held.count(path));
  if (failOpenForRead || found == files.end() || held.count(path)) return nullptr;
  return std::make_unique<MemoryFile>(*this, path, found->second);
}

std::unique_ptr<OpenedFile> MemoryFileSystem::openForWrite(const std::string& path) {
  if (failOpenForWrite || held.count(path)) return nullptr;
  // The entry is emptied at open, before any write arrives.
  files[path].clear();
  changed();
  return std::make_unique<MemoryFile>(*this, path, std::vector<uint8_t>());
}

bool MemoryFileSystem::replace(const std::string& from, const std::string& to) {
  auto found = files.find(from);
  // A held source or target blocks the move; an existing target is overwritten.
  if (failReplace || found == files.end() || held.count(from) || held.count(to)) return false;
  std::vector<uint8_t> bytes = std::move(found->second);
  files.erase(found);
  files[to] = std::move(bytes);
  changed();
  return true;
}

bool MemoryFileSystem::moveNew(const std::string& from, const std::string& to) {
  // Unlike replace, this refuses to overwrite an existing target.
  if (files.count(to) || !files.count(from)) return false;
  return replace(from, to);
}

bool MemoryFileSystem::remove(const std::string& path) {
  if (held.count(path)) return false;
  // Removing a missing path still succeeds; changed() runs only when something was erased.
  if (files.erase(path)) changed();
  return true;
}

FileSystem::Sendable MemoryFileSystem::openToSend(const std::string& utf8Path) {
  Sendable out;
  const auto found = files.find(utf8Path);
  if (found == files.end() || held.count(utf8Path) != 0) {
    // A missing file is reported as missing even if the path is also held.
    out.missing = found == files.end();
    out.reason = out.missing ? "not there" : "held by another program";
    return out;
  }
  const auto breaks = breaksAfter.find(utf8Path);
  out.size = found->second.size();
  out.file = std::make_unique<MemoryFile>(*this, utf8Path, found->second,
                                          breaks == breaksAfter.end() ? SIZE_MAX : breaks->second);
  return out;
}
