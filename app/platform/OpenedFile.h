#pragma once

#include <cstdint>

// An open file of the file seam (not "OpenFile": windows.h owns that name).
// Destroying it closes it.
class OpenedFile {
 public:
  virtual ~OpenedFile() = default;
  // Reads up to size bytes at the file pointer; returns the count read
  // (less than size at the end of the file), or -1 on error.
  virtual int32_t read(void* buffer, uint32_t size) = 0;
  // Writes size bytes in one call; true only when all of them were written.
  virtual bool write(const void* data, uint32_t size) = 0;
  // Commits what was written to the disk and closes; false on failure.
  virtual bool close() = 0;
};
