#pragma once

#include "ui/DialogRunner.h"

#include <deque>
#include <functional>
#include <vector>

// Dialog runs for tests: records each run and answers from a script (2, as
// after Cancel, once the script runs out); nothing is shown.
class ScriptedDialogRunner : public DialogRunner {
 public:
  struct Run {
    HINSTANCE module;
    int templateId;
    HWND owner;
    DLGPROC proc;
    LPARAM param;
  };

  INT_PTR run(HINSTANCE module, int templateId, HWND owner, DLGPROC proc, LPARAM param) override;

  // Queues the result of a run still to come.
  void answer(INT_PTR result) { answers.push_back(result); }

  // Called for each run before it answers, e.g. to change what OK would store.
  std::function<void(const Run&)> onRun;
  std::vector<Run> runs;
  std::deque<INT_PTR> answers;
};
