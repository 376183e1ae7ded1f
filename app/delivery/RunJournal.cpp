/*
 * Keeps one journal under a lock so the window's thread and the worker can both change it, and
 * saves every change at once through writeLocked. read decides whether writing is allowed: a file
 * that exists but cannot be opened sets held_, and every write then returns false until a later
 * read clears it. handOver, settle and mark change current_ in memory first and save afterwards,
 * so current_ stays ahead of the file when a save fails.
 */
#include "delivery/RunJournal.h"

#include "platform/ActivityLog.h"
#include "platform/FileSystem.h"

RunJournal::RunJournal(FileSystem& files, ActivityLog& log) : files_(files), log_(log) {}

RunJournal::ReadResult RunJournal::read(Journal& out) {
  LockHolder hold(lock_);
  readError_ = 0;
  if (path_.empty()) return None;
  if (!Journal::load(files_, path_, out)) {
    // Damaged reads as none; one that cannot even be opened may hold a run
    // cut short, and is left alone.
    held_ = !files_.openForRead(path_) && files_.exists(path_);
    if (held_) readError_ = files_.lastOpenError();
    return held_ ? Unreadable : None;
  }
  held_ = false;
  // Sections of a later program stay in the file.
  current_.otherSections = out.otherSections;
  return Read;
}

bool RunJournal::handOver(const std::vector<JournalEntry>& run, bool haveExamined,
                          const LocalTime& examined, const std::vector<JournalRetry>& retries) {
  LockHolder hold(lock_);
  current_.run = run;
  current_.haveExamined = haveExamined;
  current_.examined = examined;
  current_.retries = retries;
  return writeLocked();
}

bool RunJournal::settle(const std::vector<int>& ended, const std::vector<JournalRetry>& retries) {
  LockHolder hold(lock_);
  // An index outside the run is skipped without a word, but the new retries are still saved.
  for (int index : ended)
    if (index >= 0 && static_cast<size_t>(index) < current_.run.size())
      current_.run[static_cast<size_t>(index)].state = JournalEntry::Ended;
  current_.retries = retries;
  return writeLocked();
}

bool RunJournal::mark(int index, JournalEntry::State state) {
  LockHolder hold(lock_);
  if (index < 0 || static_cast<size_t>(index) >= current_.run.size()) return false;
  current_.run[static_cast<size_t>(index)].state = state;
  return writeLocked();
}

bool RunJournal::healthy() {
  LockHolder hold(lock_);
  return !path_.empty() && !failing_ && !held_;
}

bool RunJournal::flush() {
  LockHolder hold(lock_);
  if (path_.empty() || held_) return false;
  // After a write that worked the file already matches current_, so nothing is written again.
  return !failing_ || writeLocked();
}

bool RunJournal::writeLocked() {
  if (path_.empty() || held_) return false;
  // Only what is still to be done goes into the file: a long catch-up
  // shrinks it as it goes.
  Journal out;
  out.haveExamined = current_.haveExamined;
  out.examined = current_.examined;
  out.otherSections = current_.otherSections;
  out.retries = current_.retries;
  for (const JournalEntry& entry : current_.run)
    if (entry.state != JournalEntry::Ended) out.run.push_back(entry);
  const bool written = out.save(files_, path_);
  // Logs only on the change from working to failing, so a long run of failed writes gives one
  // line.
  if (!written && !failing_) log_.write(1, "write journal failed");
  failing_ = !written;
  if (written) {
    removeFailed_ = false;
  } else if (!files_.remove(path_) && !removeFailed_) {
    removeFailed_ = true;
    log_.write(1, "remove journal failed");
  }
  return written;
}
