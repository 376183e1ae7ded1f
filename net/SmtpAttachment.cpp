/*
 * Gives the attachment base its out-of-line destructor and maps a file name's last extension to a
 * media type from a fixed table, comparing without regard to case.
 */
#include "SmtpAttachment.h"

#include <cctype>
#include <cstring>

namespace {

struct MediaType {
  const char* extension;
  const char* type;
};

// The kinds of file an office mails on a schedule; a reader opens anything
// else by its name's extension anyway.
const MediaType MEDIA_TYPES[] = {
    {"pdf", "application/pdf"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xls", "application/vnd.ms-excel"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"doc", "application/msword"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"csv", "text/csv"},
    {"txt", "text/plain"},
    {"zip", "application/zip"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
};

// The loop stops at the first differing letter or at the end of the shorter text; the final check
// then makes a prefix such as "jp" differ from "jpg".
bool sameLetters(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

}  // namespace

SmtpAttachment::~SmtpAttachment() {}

const char* SmtpAttachment::mediaTypeOf(const char* fileName) {
  // strrchr takes the last dot, so "a.b.PDF" is matched on "PDF" and gives application/pdf; a null
  // name or one without a dot falls through to the default.
  const char* dot = fileName != nullptr ? std::strrchr(fileName, '.') : nullptr;
  if (dot != nullptr)
    for (const MediaType& known : MEDIA_TYPES)
      if (sameLetters(dot + 1, known.extension)) return known.type;
  return "application/octet-stream";
}
