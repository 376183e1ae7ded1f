/*
 * Builds the platform's lock inside Lock's own storage_ bytes: a CRITICAL_SECTION on Windows, a
 * default pthread mutex elsewhere. Construction initializes it and destruction frees it; each
 * enter must be matched by a leave on the same thread.
 */
#include "platform/Lock.h"

#ifdef _WIN32
#include <windows.h>
using Native = CRITICAL_SECTION;
#else
#include <pthread.h>
using Native = pthread_mutex_t;
#endif

// Fails the build rather than let the native lock overrun storage_.
static_assert(sizeof(Native) <= 64, "Lock's storage is too small");

namespace {

Native* native(unsigned char* storage) { return reinterpret_cast<Native*>(storage); }

}  // namespace

Lock::Lock() {
#ifdef _WIN32
  InitializeCriticalSection(native(storage_));
#else
  pthread_mutex_init(native(storage_), nullptr);
#endif
}

Lock::~Lock() {
#ifdef _WIN32
  DeleteCriticalSection(native(storage_));
#else
  pthread_mutex_destroy(native(storage_));
#endif
}

void Lock::enter() {
#ifdef _WIN32
  EnterCriticalSection(native(storage_));
#else
  pthread_mutex_lock(native(storage_));
#endif
}

void Lock::leave() {
#ifdef _WIN32
  LeaveCriticalSection(native(storage_));
#else
  pthread_mutex_unlock(native(storage_));
#endif
}
