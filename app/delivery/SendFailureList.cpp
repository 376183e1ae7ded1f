/*
 * Keeps only the first KeptEntries entries, while count_ counts every failure added.
 */
#include "delivery/SendFailureList.h"

#include <utility>

void SendFailureList::clear() {
  entries_.clear();
  count_ = 0;
}

void SendFailureList::add(Entry entry) {
  if (entries_.size() < KeptEntries) entries_.push_back(std::move(entry));
  ++count_;
}
