/*
 * Records each box, keeping null texts as empty strings, and answers from the queue, or IdOk once
 * it is empty.
 */
#include "testing/ScriptedMessageBoxes.h"

int ScriptedMessageBoxes::show(void* owner, const char* text, const char* caption, unsigned type) {
  shown.push_back({owner, text ? text : "", caption ? caption : "", type});
  // Runs before the queue is read, so it can queue this box's answer.
  if (whileShown) whileShown(shown.back());
  if (answers.empty()) return IdOk;
  const int result = answers.front();
  answers.pop_front();
  return result;
}
