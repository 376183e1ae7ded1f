#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Files held in memory, for tests and the fuzzer. Can be told to fail the
// nth write (counted over all files from 1), opens and replaces.
class MemoryFileSystem : public FileSystem {
 public:
  std::unique_ptr<OpenedFile> openForRead(const std::string& path) override;
  std::unique_ptr<OpenedFile> openForWrite(const std::string& path) override;
  bool replace(const std::string& from, const std::string& to) override;
  bool moveNew(const std::string& from, const std::string& to) override;
  unsigned long lastOpenError() const override { return openRefused_ ? openError : 0; }
  bool remove(const std::string& path) override;

  bool exists(const std::string& path) override { return files.count(path) != 0; }
  // Paths as the files map has them; a held one cannot be read.
  Sendable openToSend(const std::string& utf8Path) override;

  std::map<std::string, std::vector<uint8_t>> files;
  int writeCount = 0;            // writes attempted so far
  int failWriteAt = 0;           // 0: never; n: the nth write fails
  bool failOpenForRead = false;  // every file is there but cannot be read
  unsigned long openError = 32;  // the system's reason then (a sharing violation)
  bool failOpenForWrite = false;
  bool failReplace = false;
  // Paths another program holds: they cannot be opened, replaced or removed.
  std::set<std::string> held;
  // A file to send whose reads fail once this many bytes were read.
  std::map<std::string, size_t> breaksAfter;
  // Called after every operation that changes a file (open for writing,
  // write, replace, remove): a crash test copies the files there.
  std::function<void()> afterChange;
  void changed() {
    if (afterChange) afterChange();
  }

 private:
  bool openRefused_ = false;  // the latest openForRead found the file held
};
