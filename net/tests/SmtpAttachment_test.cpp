/*
 * Checks that SmtpAttachment::mediaTypeOf picks a media type from the last extension of a file
 * name, in any letter case, and gives application/octet-stream for an unknown or empty extension,
 * a name that is only the extension word, an empty name or a null pointer.
 */
#include "SmtpAttachment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SmtpAttachmentTest, MediaTypeByExtensionInAnyCase) {
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"a.pdf", "application/pdf"},
      {u8"見積書.PDF", "application/pdf"},
      {"a.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"a.xls", "application/vnd.ms-excel"},
      {"a.Docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"a.doc", "application/msword"},
      {"a.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"a.csv", "text/csv"},
      {"a.txt", "text/plain"},
      {"a.zip", "application/zip"},
      {"a.png", "image/png"},
      {"a.jpg", "image/jpeg"},
      {"a.JPEG", "image/jpeg"},
      {"a.gif", "image/gif"},
      {"report.pdf.exe", "application/octet-stream"},
      {"archive.tar.gz", "application/octet-stream"},
      {"pdf", "application/octet-stream"},
      {"a.", "application/octet-stream"},
      {"a.pdfx", "application/octet-stream"},
      {"a.pd", "application/octet-stream"},
      {"", "application/octet-stream"},
      {nullptr, "application/octet-stream"},
  };
  // EXPECT_STREQ compares the text rather than the pointers, and the message swaps in "(null)"
  // because streaming a null char pointer is undefined.
  for (const auto& c : cases)
    EXPECT_STREQ(SmtpAttachment::mediaTypeOf(c.name), c.type) << (c.name ? c.name : "(null)");
}

}  // namespace
