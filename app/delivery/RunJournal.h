#pragma once

#include <string>
#include <vector>

#include "delivery/Journal.h"
#include "platform/Lock.h"

class ActivityLog;
class FileSystem;

// The journal as both threads keep it: the window's thread hands a run over,
// the worker marks how far each attempt got. Every change is written at
// once. A write that fails is logged once (until one works again) and the
// file it could not replace is removed: left there, it would make the next
// start send again what went since. Without it the next start goes by
// `lastCheck`, as it would without a journal.
class RunJournal {
 public:
  RunJournal(FileSystem& files, ActivityLog& log);
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  void setPath(const std::string& path) { path_ = path; }
  const std::string& path() const { return path_; }

  enum ReadResult {
    Read,
    None,        // missing or damaged: as no journal at all
    Unreadable,  // there, but cannot be opened (held, access denied)
  };
  // Reads the file. After Unreadable nothing is written (every write fails)
  // until a read finds the file readable or gone: it is never written over.
  ReadResult read(Journal& out);
  // The system's code for why the latest read found it Unreadable (0: not known).
  unsigned long readError() const { return readError_; }
  // Reads the file; false when there is no valid journal.
  bool load(Journal& out) { return read(out) == Read; }

  // A new run (its entries in the order they will be sent), the latest
  // minute examined and the occurrences still waiting for another attempt.
  // Returns whether it was written.
  bool handOver(const std::vector<JournalEntry>& run, bool haveExamined, const LocalTime& examined,
                const std::vector<JournalRetry>& retries);
  // The run's entries at these indices have ended (their next attempt, if
  // any, is among `retries`), in one write with the new retries.
  bool settle(const std::vector<int>& ended, const std::vector<JournalRetry>& retries);
  // The entry of the current run at index (as handed over) got this far;
  // a negative index is no entry. Any thread.
  bool mark(int index, JournalEntry::State state);
  // Whether the latest write worked.
  bool healthy();
  // Writes what is held again after a failed write (at exit: the pending
  // retries and what was cut short); true when the file is now up to date.
  bool flush();

 private:
  bool writeLocked();

  FileSystem& files_;
  ActivityLog& log_;
  std::string path_;
  Lock lock_;
  Journal current_;  // the whole run, ended entries too; under lock_
  bool failing_ = false;
  bool held_ = false;          // the file was there but could not be read
  bool removeFailed_ = false;  // a stale file could not be removed (logged once)
  unsigned long readError_ = 0;
};
