#pragma once

#include "platform/NetworkWait.h"

// Waits for the system's next IP address change (NotifyAddrChange), which
// is how a network coming back after sleep shows, or for `limitMs` at most.
class Win32NetworkWait : public NetworkWait {
 public:
  static constexpr int DefaultLimit = 60000;  // ms

  explicit Win32NetworkWait(int limitMs = DefaultLimit) : limitMs_(limitMs) {}
  void waitForNetwork(const CancelFlag& cancel) override;

 private:
  int limitMs_;
};
