#pragma once

#include <cstddef>
#include <map>
#include <string>

// Reads the one JSON object a token endpoint (or an id token) answers with:
// its top-level members that are strings, numbers or literals, as text
// (strings unescaped to UTF-8). Nested objects and arrays are checked and
// skipped. Strict: anything that is not one whole JSON object fails. Values
// may be tokens, so they are wiped when the reader goes.
class JsonReader {
 public:
  static constexpr int DepthLimit = 32;

  JsonReader() = default;
  ~JsonReader();
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  // False (and no members) unless the bytes are one JSON object.
  bool read(const char* data, size_t size);
  // The member's value as text, or null when there is none (or it is an
  // object or array). A repeated name keeps the first.
  const std::string* find(const std::string& name) const;

 private:
  void clear();

  std::map<std::string, std::string> members_;
};
