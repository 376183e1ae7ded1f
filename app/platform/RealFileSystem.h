#pragma once

#include "platform/FileSystem.h"

// Files on disk, named by UTF-8 paths: Win32's wide CreateFileW/ReadFile/
// WriteFile/MoveFileExW on Windows, POSIX calls natively.
class RealFileSystem : public FileSystem {
 public:
  std::unique_ptr<OpenedFile> openForRead(const std::string& path) override;
  std::unique_ptr<OpenedFile> openForWrite(const std::string& path) override;
  bool replace(const std::string& from, const std::string& to) override;
  bool moveNew(const std::string& from, const std::string& to) override;
  unsigned long lastOpenError() const override { return lastOpenError_; }
  bool remove(const std::string& path) override;
  bool exists(const std::string& path) override;
  Sendable openToSend(const std::string& utf8Path) override;

 private:
  unsigned long lastOpenError_ = 0;
};
