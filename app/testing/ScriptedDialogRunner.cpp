/*
 * Records each dialog run and answers from the queued script, or IDCANCEL once the queue is empty.
 */
#include "testing/ScriptedDialogRunner.h"

INT_PTR ScriptedDialogRunner::run(HINSTANCE module, int templateId, HWND owner, DLGPROC proc,
                                  LPARAM param) {
  runs.push_back({module, templateId, owner, proc, param});
  // Runs before the queue is read, so an answer it queues answers this run.
  if (onRun) onRun(runs.back());
  if (answers.empty()) return IDCANCEL;
  const INT_PTR result = answers.front();
  answers.pop_front();
  return result;
}
