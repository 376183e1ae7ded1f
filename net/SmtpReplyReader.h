#pragma once
#include "SmtpByteSource.h"

#include <string>
#include <vector>

// Reads one SMTP reply, single- or multi-line, and returns its code.
// Returns 0 when the peer sends nothing more before the reply is complete,
// when a later line carries another code than the first, or when the reply
// grows past MAX_LINES lines or MAX_BYTES bytes; a first code outside
// 100-999 is returned as it is. How long a reply may take is the source's
// business (it reports the time-out as "nothing more").
class BRANNET_API SmtpReplyReader {
 public:
  enum { BUFFER_SIZE = 2048 };
  // Far above any real server (an EHLO reply has a dozen lines of a few
  // dozen bytes); a peer past them is not talking SMTP.
  enum { MAX_LINES = 500, MAX_BYTES = 64 * 1024 };

  explicit SmtpReplyReader(SmtpByteSource& source);
  SmtpReplyReader(const SmtpReplyReader&) = delete;
  SmtpReplyReader& operator=(const SmtpReplyReader&) = delete;

  int read();
  // As read, and appends the reply's lines (code included, line end left
  // out) to lines.
  int readLines(std::vector<std::string>& lines);

 private:
  int readReply(std::vector<std::string>* lines);
  bool receiveAfresh();
  bool receiveLineHead(int& line);
  int receiveInto(int offset);
  static int parseCode(const unsigned char* begin, const unsigned char* end);

  SmtpByteSource& source;
  int end;
  int received;  // bytes taken from the source for the current reply
  unsigned char buffer[BUFFER_SIZE];
};
