#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <map>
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
  unsigned long lastOpenError() const override { return failOpenForRead ? openError : 0; }
  void remove(const std::string& path) override;

  bool exists(const std::string& path) override { return files.count(path) != 0; }

  std::map<std::string, std::vector<uint8_t>> files;
  int writeCount = 0;            // writes attempted so far
  int failWriteAt = 0;           // 0: never; n: the nth write fails
  bool failOpenForRead = false;  // every file is there but cannot be read
  unsigned long openError = 32;  // the system's reason then (a sharing violation)
  bool failOpenForWrite = false;
  bool failReplace = false;
  // Called after every operation that changes a file (open for writing,
  // write, replace, remove): a crash test copies the files there.
  std::function<void()> afterChange;
  void changed() {
    if (afterChange) afterChange();
  }
};
