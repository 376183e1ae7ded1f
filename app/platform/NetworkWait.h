#pragma once

class CancelFlag;

// After the machine wakes, the network needs a moment: the worker waits here
// before the first attempt. The real one (Win32NetworkWait) waits for an
// address change, at most a set time; NoNetworkWait returns at once.
class NetworkWait {
 public:
  virtual ~NetworkWait() = default;
  // Returns when the network is back, when the time is up or when the flag
  // is raised.
  virtual void waitForNetwork(const CancelFlag& cancel) = 0;
};

class NoNetworkWait : public NetworkWait {
 public:
  void waitForNetwork(const CancelFlag&) override {}
};
