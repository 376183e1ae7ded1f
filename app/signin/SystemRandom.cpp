/*
 * Fills a buffer from the operating system's random source, giving false when it fails.
 */
#include "signin/SystemRandom.h"

#ifdef _WIN32
#include <windows.h>

#include <bcrypt.h>

bool SystemRandom::fill(uint8_t* bytes, size_t size) {
  return BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

#else
#include <sys/random.h>

#include <cerrno>

bool SystemRandom::fill(uint8_t* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    // getrandom may return fewer bytes than asked, so the loop resumes at `done`; an interrupted
    // call is simply retried.
    ssize_t got = getrandom(bytes + done, size - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

#endif
