#include "win32/Win32NetworkWait.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include "platform/CancelFlag.h"

void Win32NetworkWait::waitForNetwork(const CancelFlag& cancel) {
  OVERLAPPED overlapped = {};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE notification = nullptr;
  // Without the notification (not offered, or it failed) the limit alone
  // decides.
  const bool notified =
      overlapped.hEvent && NotifyAddrChange(&notification, &overlapped) == ERROR_IO_PENDING;
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limitMs_ > 0 ? limitMs_ : 0);
  for (;;) {
    if (cancel.raised()) break;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) break;
    // A slice at a time, so the cancel flag is read as often as a socket's.
    const DWORD slice = static_cast<DWORD>(end - now < 100 ? end - now : 100);
    if (notified) {
      if (WaitForSingleObject(overlapped.hEvent, slice) == WAIT_OBJECT_0) break;
    } else {
      Sleep(slice);
    }
  }
  if (notified && !HasOverlappedIoCompleted(&overlapped)) CancelIPChangeNotify(&overlapped);
  if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
}
