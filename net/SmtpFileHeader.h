#pragma once
#include "brannet.h"

#include <string>

// The header lines of a file's part in a multipart/mixed message:
//   Content-Type: <media type>; name="<name>"
//   Content-Disposition: attachment; filename*=UTF-8''<name, RFC 2231>
//   Content-Transfer-Encoding: base64
// each ending CR LF. The name of Content-Type is for readers that know no
// RFC 2231: plain when it is printable ASCII, else RFC 2047 encoded words,
// ISO-2022-JP when every character has a JIS X 0208 code that every reader
// maps back to it, UTF-8 otherwise. Lines are folded (CR LF space) at 78
// columns where a fold may go; each encoded word holds whole characters.
class BRANNET_API SmtpFileHeader {
 public:
  enum { MAX_COLUMNS = 78, MAX_ENCODED_WORD = 75 };

  static std::string forFile(const char* mediaType, const char* fileName);
};
