#pragma once

#include <string>

#include "platform/FileSystem.h"
#include "SmtpAttachment.h"

// A file opened for a mail, as the SMTP client reads it while the message
// goes out.
class AttachedFile : public SmtpAttachment {
 public:
  AttachedFile(const std::string& utf8Path, FileSystem::Sendable opened);

  const char* fileName() const override { return name_.c_str(); }
  uint64_t size() const override { return size_; }
  int read(unsigned char* buffer, int size) override;

  // The name without its folder, UTF-8.
  static std::string nameOf(const std::string& utf8Path);
  // A read failed, or the file ended before or went on past its size: the
  // message could not carry it as it was.
  bool broken() const { return broken_; }

 private:
  std::string name_;
  uint64_t size_;
  std::unique_ptr<OpenedFile> file_;
  uint64_t read_ = 0;
  bool broken_ = false;
};
