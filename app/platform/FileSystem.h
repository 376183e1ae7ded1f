#pragma once

#include "platform/OpenedFile.h"

#include <cstdint>
#include <memory>
#include <string>

// The file operations of the save file, as a seam: tests use a memory
// implementation that can be told to fail.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // An existing file, shared for reading; null when it cannot be opened.
  virtual std::unique_ptr<OpenedFile> openForRead(const std::string& path) = 0;
  // Creates the file or empties an existing one, not shared; null on failure.
  virtual std::unique_ptr<OpenedFile> openForWrite(const std::string& path) = 0;
  // Puts the closed file `from` in place of `to` in one step, replacing it.
  virtual bool replace(const std::string& from, const std::string& to) = 0;
  // Renames the closed file `from` to `to` only when no file `to` exists;
  // false (both left as they are) otherwise.
  virtual bool moveNew(const std::string& from, const std::string& to) = 0;
  // The system's code for why the latest openForRead failed (0: not known).
  virtual unsigned long lastOpenError() const { return 0; }
  // Deletes a file; false when a file is still there (held, access denied).
  virtual bool remove(const std::string& path) = 0;
  // False only when the file is known to be missing: one that is there but
  // cannot be opened (held by another program, access denied) exists.
  virtual bool exists(const std::string& path) = 0;

  // A file to send, opened by its UTF-8 path and shared with any program
  // that has it open, even for writing.
  struct Sendable {
    std::unique_ptr<OpenedFile> file;  // null when it cannot be opened
    uint64_t size = 0;
    bool missing = false;  // not there (else `reason` says why it cannot be read)
    std::string reason;    // the system's words, Shift_JIS
  };
  virtual Sendable openToSend(const std::string& utf8Path) = 0;
};
