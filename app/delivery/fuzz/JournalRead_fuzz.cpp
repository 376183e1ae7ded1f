// Any bytes in the journal's place read as none at all, or as a journal
// that writes out and reads back as itself.
#include "delivery/Journal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Journal journal;
  if (!Journal::decode(data, size, journal)) return 0;
  for (const JournalEntry& entry : journal.run)
    if (entry.state > JournalEntry::Ended) std::abort();
  const std::vector<uint8_t> again = journal.encode();
  Journal reread;
  if (!Journal::decode(again.data(), again.size(), reread) || !(reread == journal)) std::abort();
  return 0;
}
