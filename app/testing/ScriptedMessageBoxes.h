#pragma once

#include "platform/MessageBoxes.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Message boxes for tests: records every box and answers from a script
// (IdOk once the script runs out), so no test ever waits for a user.
class ScriptedMessageBoxes : public MessageBoxes {
 public:
  struct Shown {
    void* owner;
    std::string text;
    std::string caption;
    unsigned type;
  };

  int show(void* owner, const char* text, const char* caption, unsigned type) override;

  // Queues the answer of a box still to come.
  void answer(int result) { answers.push_back(result); }

  std::vector<Shown> shown;
  std::deque<int> answers;
  // Runs while a box is up, before it is answered (the world may change).
  std::function<void(const Shown&)> whileShown;
};
