/*
 * Carries FileSystem to disk with UTF-8 paths. On Windows each path is widened and passed to the
 * wide Win32 calls; elsewhere it goes unchanged to POSIX calls. Opened files come back as
 * Win32File or PosixFile, which own their handle and close it when destroyed, and a file opened
 * for writing is flushed to disk before it closes. Only openForRead records a failure code for
 * lastOpenError.
 */
#include "platform/RealFileSystem.h"

#include "platform/SystemErrorText.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/WideText.h"
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

// Paths are UTF-8 and go to the wide functions: a folder may be named with
// characters no code page has (𠮷, Korean, emoji).
std::wstring widePath(const std::string& utf8) { return WideText::fromUtf8(utf8); }

class Win32File : public OpenedFile {
 public:
  Win32File(HANDLE handle, bool writing) : handle_(handle), writing_(writing) {}
  // Closing here discards the result, so a caller that must know whether the flush reached the
  // disk calls close itself first.
  ~Win32File() override { close(); }

  int32_t read(void* buffer, uint32_t size) override {
    DWORD got = 0;
    // One ReadFile call, so a short count can come before the end; zero means the end was reached.
    if (!ReadFile(handle_, buffer, size, &got, nullptr)) return -1;
    return static_cast<int32_t>(got);
  }

  bool write(const void* data, uint32_t size) override {
    DWORD written = 0;
    return WriteFile(handle_, data, size, &written, nullptr) && written == size;
  }

  bool close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    bool ok = !writing_ || FlushFileBuffers(handle_);
    // CloseHandle is evaluated first, so the handle is closed even when the flush failed;
    // resetting the handle makes a second close return true.
    ok = CloseHandle(handle_) && ok;
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
  bool writing_;
};

#else

class PosixFile : public OpenedFile {
 public:
  PosixFile(int fd, bool writing) : fd_(fd), writing_(writing) {}
  ~PosixFile() override { close(); }

  int32_t read(void* buffer, uint32_t size) override {
    uint32_t total = 0;
    // Loops until size bytes are read or the end is reached: a signal (EINTR) retries, and a zero
    // read means end of file.
    while (total < size) {
      const ssize_t got = ::read(fd_, static_cast<char*>(buffer) + total, size - total);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      total += static_cast<uint32_t>(got);
    }
    return static_cast<int32_t>(total);
  }

  bool write(const void* data, uint32_t size) override {
    uint32_t total = 0;
    while (total < size) {
      const ssize_t put = ::write(fd_, static_cast<const char*>(data) + total, size - total);
      if (put < 0 && errno == EINTR) continue;
      // A zero-byte write is taken as failure, so the loop cannot spin.
      if (put <= 0) return false;
      total += static_cast<uint32_t>(put);
    }
    return true;
  }

  bool close() override {
    if (fd_ < 0) return true;
    bool ok = !writing_ || ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
  bool writing_;
};

#endif

}  // namespace

std::unique_ptr<OpenedFile> RealFileSystem::openForRead(const std::string& path) {
#ifdef _WIN32
  // FILE_SHARE_READ only: others may read the file while it is open here, but not write it.
  HANDLE handle = CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Kept until the next failing openForRead; a success leaves it as it was.
    lastOpenError_ = GetLastError();
    return nullptr;
  }
  return std::make_unique<Win32File>(handle, false);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    lastOpenError_ = static_cast<unsigned long>(errno);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd, false);
#endif
}

std::unique_ptr<OpenedFile> RealFileSystem::openForWrite(const std::string& path) {
#ifdef _WIN32
  // CREATE_ALWAYS creates or empties the file; share mode 0 keeps every other opener out until it
  // closes.
  HANDLE handle = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32File>(handle, true);
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFile>(fd, true);
#endif
}

bool RealFileSystem::replace(const std::string& from, const std::string& to) {
#ifdef _WIN32
  // Overwrites an existing `to`; write-through returns only after the move is on disk.
  return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool RealFileSystem::moveNew(const std::string& from, const std::string& to) {
#ifdef _WIN32
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
  return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
#else
  // A hard link fails when `to` exists; then the name `from` goes.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
#endif
}

bool RealFileSystem::remove(const std::string& path) {
#ifdef _WIN32
  if (DeleteFileW(widePath(path).c_str())) return true;
  const DWORD error = GetLastError();
  // A file that is already absent counts as removed.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
#else
  return ::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR;
#endif
}

bool RealFileSystem::exists(const std::string& path) {
#ifdef _WIN32
  if (GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  // Any other error, access denied for one, counts as the path being present.
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
#else
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
#endif
}

FileSystem::Sendable RealFileSystem::openToSend(const std::string& utf8Path) {
  Sendable out;
#ifdef _WIN32
  bool valid = true;
  const std::wstring wide = WideText::fromUtf8(utf8Path, &valid);
  // Stays as the error when the path is malformed UTF-8, so CreateFileW is never tried.
  DWORD error = ERROR_INVALID_NAME;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (valid) {
    // A spreadsheet open in its program is held for writing: share that.
    handle = CreateFileW(wide.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // Read at once after the call; it matters only when the open failed.
    error = GetLastError();
  }
  LARGE_INTEGER size{};
  if (handle != INVALID_HANDLE_VALUE && !GetFileSizeEx(handle, &size)) {
    error = GetLastError();
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    // missing is true only for a file or folder not found; any other failure leaves it false, with
    // the reason set and file null.
    out.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    out.reason = systemErrorText(error);
    return out;
  }
  out.size = static_cast<uint64_t>(size.QuadPart);
  out.file = std::make_unique<Win32File>(handle, false);
#else
  const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  // A directory opens read-only on POSIX but is no regular file; that case and a failed fstat are
  // both reported as EISDIR.
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = fd < 0 ? errno : EISDIR;
    if (fd >= 0) ::close(fd);
    out.missing = error == ENOENT || error == ENOTDIR;
    out.reason = systemErrorText(static_cast<unsigned long>(error));
    return out;
  }
  out.size = static_cast<uint64_t>(info.st_size);
  out.file = std::make_unique<PosixFile>(fd, false);
#endif
  return out;
}
