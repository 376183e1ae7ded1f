#pragma once
#include "brannet.h"

#include <cstdint>
#include <string>
#include <vector>

class SmtpAttachment;

// One mail as it goes on the wire after DATA's 354, put together before
// MAIL FROM so that its size is known: everything but the files' bytes,
// which are read only while they go out. Without files it is the single
// text/plain part every mail has always been; with files, multipart/mixed:
// the text part first, then one base64 part per file.
class BRANNET_API SmtpMessage {
 public:
  // Header values must already be encoded words where needed and the body
  // ISO-2022-JP; any of them but fromAddress may be null or empty. The
  // files are not owned; their sizes are taken now.
  SmtpMessage(const char* mailer, const char* fromName, const char* fromAddress, const char* to,
              const char* cc, const char* subject, const char* body, SmtpAttachment* const* files,
              int fileCount);

  // The header and the text part: lines ending CR LF, the body's broken
  // and dot-stuffed by SmtpLineBreaker.
  const std::vector<std::string>& textLines() const { return text; }
  int fileCount() const { return static_cast<int>(files.size()); }
  SmtpAttachment& file(int index) const { return *files[index]; }
  // The size file `index` had when the message was put together.
  uint64_t fileSize(int index) const { return sizes[index]; }
  // The boundary line and the part header of file `index`, up to its
  // empty line; its base64 lines follow.
  const std::string& fileHead(int index) const { return heads[index]; }
  // After the last file: the closing boundary, whose CR LF is the one the
  // end of data begins with; empty without files.
  const std::string& closing() const { return close; }
  // "----=_Zendrik_" and 24 hex digits; empty without files.
  const std::string& boundary() const { return separator; }
  // The bytes of the message as the server keeps it: every line up to the
  // final ".", dot-stuffing left out.
  uint64_t size() const { return bytes; }

 private:
  std::vector<std::string> text;
  std::vector<SmtpAttachment*> files;
  std::vector<uint64_t> sizes;
  std::vector<std::string> heads;
  std::string close;
  std::string separator;
  uint64_t bytes;
};
