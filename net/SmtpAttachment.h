#pragma once
#include "brannet.h"

#include <cstdint>

// A file sent after the text of a mail, read only while the message goes
// out, in pieces: its name and its bytes. The caller owns it.
class BRANNET_API SmtpAttachment {
 public:
  virtual ~SmtpAttachment();
  // The name the reader sees: UTF-8, no folder.
  virtual const char* fileName() const = 0;
  // The bytes it holds, known before the message starts.
  virtual uint64_t size() const = 0;
  // Up to size bytes from where the latest read ended: the count, 0 at the
  // end, -1 when it cannot be read.
  virtual int read(unsigned char* buffer, int size) = 0;

  // The media type its name's extension stands for ("application/pdf"),
  // application/octet-stream for any other.
  static const char* mediaTypeOf(const char* fileName);
};
