#include "signin/SplitCredential.h"

#include "signin/CredentialStore.h"

namespace {

// Far more than any token; bounds the parts and the search for stale ones.
constexpr int PartLimit = 64;
constexpr char NoteMark = '\x01';
// ERROR_INVALID_DATA: a first part whose note makes no sense.
constexpr unsigned long BadNote = 13;

struct Note {
  char set = 0;  // 0: no note (the earlier layout)
  int parts = 0;
};

// The note at the start of a first part; false when it is there but broken.
// A token or a client secret never starts with a control character.
bool readNote(const std::string& first, Note& note) {
  note = Note();
  if (first.empty() || first[0] != NoteMark) return true;
  if (first.size() < SplitCredential::NoteSize || (first[1] != 'a' && first[1] != 'b') ||
      first[2] < '0' || first[2] > '9' || first[3] < '0' || first[3] > '9')
    return false;
  note.set = first[1];
  note.parts = (first[2] - '0') * 10 + (first[3] - '0');
  return note.parts >= 1 && note.parts <= PartLimit;
}

// Appends a part; grows by hand, so an old buffer is wiped before it is freed.
void append(std::string& secret, const std::string& piece, size_t offset) {
  const size_t size = piece.size() - offset;
  if (secret.capacity() < secret.size() + size) {
    std::string bigger;
    bigger.reserve(secret.size() + SplitCredential::PartSize * 2);
    bigger = secret;
    CredentialStore::wipe(secret);
    secret.swap(bigger);
  }
  secret.append(piece, offset, size);
}

}  // namespace

std::string SplitCredential::tokenTarget(const char* user, const char* server) {
  return std::string("Zendrik:OAuth:") + (user ? user : "") + "@" + (server ? server : "");
}

std::string SplitCredential::clientSecretTarget(const char* clientId) {
  return std::string("Zendrik:OAuthClient:") + (clientId ? clientId : "");
}

std::string SplitCredential::partName(const std::string& target, int part, char set) {
  if (part <= 1) return target;
  return target + (set == 'b' ? "#b" : "#") + std::to_string(part);
}

unsigned long SplitCredential::write(CredentialStore& store, const std::string& target,
                                     const std::string& user, const std::string& secret) {
  std::string piece;
  piece.reserve(PartSize);
  // The set in use now; the earlier layout's parts are set a's names.
  Note note;
  const unsigned long found = store.read(target, piece);
  const bool readable = readNote(piece, note);
  CredentialStore::wipe(piece);
  if (found != CredentialStore::Success && found != CredentialStore::NotFound) return found;
  const bool inUse = found == CredentialStore::Success;
  const char set = inUse && readable && note.set != 'b' ? 'b' : 'a';
  const char other = set == 'a' ? 'b' : 'a';

  const size_t rest = secret.size() > FirstPartRoom ? secret.size() - FirstPartRoom : 0;
  const int parts = 1 + static_cast<int>((rest + PartSize - 1) / PartSize);
  if (parts > PartLimit) return BadNote;
  for (int part = 2; part <= parts; ++part) {
    piece.assign(secret, FirstPartRoom + (part - 2) * PartSize, PartSize);
    const unsigned long result = store.write(partName(target, part, set), user, piece);
    CredentialStore::wipe(piece);
    if (result != CredentialStore::Success) {
      removeFrom(store, target, set, 2);
      return result;
    }
  }
  piece = NoteMark;
  piece += set;
  piece += static_cast<char>('0' + parts / 10);
  piece += static_cast<char>('0' + parts % 10);
  piece.append(secret, 0, FirstPartRoom);
  const unsigned long switched = store.write(target, user, piece);
  CredentialStore::wipe(piece);
  if (switched != CredentialStore::Success) {
    removeFrom(store, target, set, 2);
    return switched;
  }
  // The new secret is whole: what is left of the old one (or of a write
  // that failed before) is only clutter, and the next write sweeps it too.
  removeFrom(store, target, set, parts + 1);
  removeFrom(store, target, other, 2);
  return CredentialStore::Success;
}

unsigned long SplitCredential::read(CredentialStore& store, const std::string& target,
                                    std::string& secret) {
  CredentialStore::wipe(secret);
  std::string piece;
  unsigned long result = store.read(target, piece);
  Note note;
  if (result == CredentialStore::Success && !readNote(piece, note)) result = BadNote;
  if (result != CredentialStore::Success) {
    CredentialStore::wipe(piece);
    return result;
  }
  if (note.set != 0) {
    secret.reserve(note.parts * PartSize);
    append(secret, piece, NoteSize);
    CredentialStore::wipe(piece);
    for (int part = 2; part <= note.parts; ++part) {
      result = store.read(partName(target, part, note.set), piece);
      if (result != CredentialStore::Success) break;
      append(secret, piece, 0);
      CredentialStore::wipe(piece);
    }
  } else {
    // The earlier layout: full parts until a shorter one.
    for (int part = 1;;) {
      append(secret, piece, 0);
      const bool last = piece.size() < PartSize;
      CredentialStore::wipe(piece);
      if (last || ++part > PartLimit) break;
      result = store.read(partName(target, part), piece);
      if (result == CredentialStore::NotFound) {
        result = CredentialStore::Success;
        break;
      }
      if (result != CredentialStore::Success) break;
    }
  }
  CredentialStore::wipe(piece);
  if (result != CredentialStore::Success) CredentialStore::wipe(secret);
  return result;
}

unsigned long SplitCredential::remove(CredentialStore& store, const std::string& target) {
  // The first part goes first: without it nothing of the rest is read.
  unsigned long failed = store.remove(target);
  if (failed == CredentialStore::NotFound) failed = CredentialStore::Success;
  for (char set : {'a', 'b'}) {
    const unsigned long result = removeFrom(store, target, set, 2);
    if (failed == CredentialStore::Success) failed = result;
  }
  return failed;
}

unsigned long SplitCredential::removeFrom(CredentialStore& store, const std::string& target,
                                          char set, int first) {
  // Parts are written from the second on, so the first missing one ends the
  // run; a removal that fails is reported but the others still go.
  unsigned long failed = CredentialStore::Success;
  for (int part = first; part <= PartLimit; ++part) {
    const unsigned long result = store.remove(partName(target, part, set));
    if (result == CredentialStore::NotFound) break;
    if (result != CredentialStore::Success && failed == CredentialStore::Success) failed = result;
  }
  return failed;
}
