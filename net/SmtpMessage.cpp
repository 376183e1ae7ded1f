#include "SmtpMessage.h"

#include "Base64Lines.h"
#include "MailStamp.h"
#include "SmtpAddressList.h"
#include "SmtpAttachment.h"
#include "SmtpLineBreaker.h"
#include "SmtpFileHeader.h"

#include <cstdio>

namespace {

bool given(const char* text) { return text != nullptr && text[0] != '\0'; }

// Header text on one line: CR and LF become a space.
std::string oneLine(const char* text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

uint64_t fnv1a(const std::string& text, uint64_t hash) {
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

// A boundary must not begin any line of the parts. Base64 has no "-" and
// the part headers begin with a name or a fold's space, so only the text
// could hold one: "=_" (which no quoted-printable or encoded word holds)
// and 96 bits from the Message-ID make that a deliberate act, and the text
// is searched anyway.
std::string boundaryFor(const std::string& messageId, const std::string& body) {
  for (unsigned attempt = 0;; ++attempt) {
    const std::string seed = messageId + '/' + std::to_string(attempt);
    char hex[32];
    std::snprintf(hex, sizeof hex, "%016llx%08llx",
                  static_cast<unsigned long long>(fnv1a(seed, 0xcbf29ce484222325ull)),
                  static_cast<unsigned long long>(fnv1a(seed, 0x84222325cbf29ce4ull) >> 32));
    const std::string boundary = "----=_Zendrik_" + std::string(hex);
    if (body.find(boundary) == std::string::npos) return boundary;
  }
}

}  // namespace

SmtpMessage::SmtpMessage(const char* mailer, const char* fromName, const char* fromAddress,
                         const char* to, const char* cc, const char* subject, const char* body,
                         SmtpAttachment* const* attached, int attachedCount)
    : bytes(0) {
  for (int i = 0; attached != nullptr && i < attachedCount; ++i)
    if (attached[i] != nullptr) files.push_back(attached[i]);
  const std::string messageId = MailStamp::messageId(fromAddress);
  const std::string bodyText = body != nullptr ? body : "";
  if (!files.empty()) separator = boundaryFor(messageId, bodyText);

  if (given(mailer)) text.push_back("X-Mailer: " + oneLine(mailer) + "\r\n");
  if (given(fromName))
    text.push_back("From: " + oneLine(fromName) + " <" + fromAddress + ">\r\n");
  else
    text.push_back("From: <" + std::string(fromAddress) + ">\r\n");
  const std::string toValue = SmtpAddressList::headerValue(to);
  if (!toValue.empty()) text.push_back("To: " + toValue + "\r\n");
  const std::string ccValue = SmtpAddressList::headerValue(cc);
  if (!ccValue.empty()) text.push_back("Cc: " + ccValue + "\r\n");
  if (given(subject)) text.push_back("Subject: " + oneLine(subject) + "\r\n");
  text.push_back("Date: " + MailStamp::date() + "\r\n");
  text.push_back("Message-ID: " + messageId + "\r\n");
  text.push_back("MIME-Version: 1.0\r\n");
  if (files.empty()) {
    text.push_back("Content-Type: text/plain; charset=iso-2022-jp\r\n");
    text.push_back("\r\n");
  } else {
    text.push_back("Content-Type: multipart/mixed;\r\n boundary=\"" + separator + "\"\r\n");
    text.push_back("\r\n");
    text.push_back("This is a multi-part message in MIME format.\r\n");
    text.push_back("--" + separator + "\r\n");
    text.push_back("Content-Type: text/plain; charset=iso-2022-jp\r\n");
    text.push_back("Content-Transfer-Encoding: 7bit\r\n");
    text.push_back("\r\n");
  }

  size_t start = 0;
  for (;;) {
    size_t lf = bodyText.find('\n', start);
    size_t stop = lf == std::string::npos ? bodyText.size() : lf;
    size_t length = stop - start;
    if (lf != std::string::npos && length > 0 && bodyText[stop - 1] == '\r') --length;
    SmtpLineBreaker::breakLine(bodyText.data() + start, length, text);
    if (lf == std::string::npos) break;
    start = lf + 1;
  }

  for (const std::string& line : text) bytes += line.size() - (line[0] == '.' ? 1 : 0);
  if (files.empty()) {
    // The end of data's CR LF ends an empty last line.
    bytes += 2;
    return;
  }
  // The text part ends in an empty line, as the single part does; each
  // boundary line's CR LF before it belongs to the boundary.
  text.push_back("\r\n");
  bytes += 2;
  for (SmtpAttachment* file : files) {
    const char* name = file->fileName();
    const uint64_t size = file->size();
    sizes.push_back(size);
    heads.push_back("\r\n--" + separator + "\r\n" +
                    SmtpFileHeader::forFile(SmtpAttachment::mediaTypeOf(name), name) + "\r\n");
    bytes += heads.back().size() + Base64Lines::encodedSize(size);
  }
  close = "\r\n--" + separator + "--";
  bytes += close.size() + 2;
}
