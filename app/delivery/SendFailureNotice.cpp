/*
 * Builds the failure balloon and the tray tip in Shift_JIS bytes and holds each to its field's
 * byte limit without splitting a character.
 */
#include "delivery/SendFailureNotice.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/ShiftJis.h"

namespace {

std::string restLine(int rest) {
  char text[32];
  std::snprintf(text, sizeof text, "ほか %d 件", rest);
  return text;
}

std::string cut(std::string text, size_t limit) {
  // shiftJisBoundary gives where a character ends, so the result may be a little shorter than
  // limit.
  if (text.size() > limit) text.resize(shiftJisBoundary(text.c_str(), limit));
  return text;
}

}  // namespace

std::string SendFailureNotice::line(const SendFailureList::Entry& entry) {
  char when[32];
  std::snprintf(when, sizeof when, "%02d/%02d %02d:%02d", entry.due.month, entry.due.day,
                entry.due.hour, entry.due.minute);
  std::string text = entry.name + ' ' + when;
  if (!entry.reason.empty()) text += ": " + entry.reason;
  return text;
}

std::string SendFailureNotice::balloonText(const SendFailureList& failures, size_t limit) {
  const int total = failures.count();
  if (total == 0) return std::string();

  std::vector<std::string> lines;
  for (const SendFailureList::Entry& entry : failures.entries()) lines.push_back(line(entry));
  if (lines.empty()) return cut(restLine(total), limit);

  // The most whole lines that fit together with the count of the others.
  std::string text;
  int shown = 0;
  for (const std::string& next : lines) {
    std::string candidate = text.empty() ? next : text + '\n' + next;
    // Each line taken must leave room for a newline and the count line of the failures still
    // unshown: with 5 failures, the third line leaves rest 2, so it needs one byte more than its
    // candidate plus the length of "ほか 2 件".
    const int rest = total - (shown + 1);
    const size_t needed = candidate.size() + (rest > 0 ? 1 + restLine(rest).size() : 0);
    if (needed > limit) break;
    text = std::move(candidate);
    ++shown;
  }
  const int rest = total - shown;
  if (shown == 0) {
    // Not even one whole line fits: the first, cut, still says what failed.
    const std::string tail = rest > 1 ? '\n' + restLine(rest - 1) : std::string();
    const size_t room = limit > tail.size() ? limit - tail.size() : 0;
    return cut(lines.front(), room) + tail;
  }
  if (rest > 0) text += '\n' + restLine(rest);
  return cut(text, limit);
}

std::string SendFailureNotice::tipText(const std::string& nextSendTip, int unseenFailures,
                                       size_t limit) {
  if (unseenFailures <= 0) return cut(nextSendTip, limit);
  char failed[48];
  std::snprintf(failed, sizeof failed, "送信失敗 %d 件", unseenFailures);
  // find gives npos when there is no newline, and then the whole tip is kept.
  const std::string first = nextSendTip.substr(0, nextSendTip.find('\n'));
  return cut(first + '\n' + failed, limit);
}
