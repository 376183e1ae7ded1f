/*
 * Feeds an opened file to the SMTP client and counts the bytes read against the size known when it
 * was opened. A failed read, an early end or an overrun marks the file broken.
 */
#include "delivery/AttachedFile.h"

AttachedFile::AttachedFile(const std::string& utf8Path, FileSystem::Sendable opened)
    : name_(nameOf(utf8Path)), size_(opened.size), file_(std::move(opened.file)) {}

int AttachedFile::read(unsigned char* buffer, int size) {
  const int32_t got = file_ && size >= 0 ? file_->read(buffer, static_cast<uint32_t>(size)) : -1;
  // A zero read while bytes are still owed means the file ended early.
  if (got < 0 || (got == 0 && size > 0 && read_ < size_)) broken_ = true;
  if (got > 0) read_ += static_cast<uint64_t>(got);
  if (read_ > size_) broken_ = true;
  return got;
}

std::string AttachedFile::nameOf(const std::string& utf8Path) {
  const size_t slash = utf8Path.find_last_of("\\/");
  return slash == std::string::npos ? utf8Path : utf8Path.substr(slash + 1);
}
