/*
 * Reads one JSON object into a table of member name and text, keeping top-level members whose
 * values are strings, numbers, true, false or null, while nested objects and arrays are checked
 * for syntax and dropped. A Parser moves a cursor through the given bytes, and read drives it one
 * member at a time; any syntax error or trailing text makes read clear the table and fail. Each
 * value read by read or skipped as a string is wiped after use, and clear wipes stored values
 * before freeing them.
 */
#include "signin/JsonReader.h"

#include "signin/CredentialStore.h"

#include <cstdint>

namespace {

// Every read checks at_ against end_, so the input need not end with a NUL.
class Parser {
 public:
  Parser(const char* data, size_t size) : at_(data), end_(data + size) {}

  void skipSpace() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
  }
  bool atEnd() const { return at_ == end_; }
  bool take(char c) {
    skipSpace();
    if (at_ < end_ && *at_ == c) {
      ++at_;
      return true;
    }
    return false;
  }
  char peek() {
    skipSpace();
    return at_ < end_ ? *at_ : '\0';
  }

  // A string after its opening quote has been seen at at_.
  bool string(std::string& out) {
    // take skips whitespace and consumes the opening quote itself.
    if (!take('"')) return false;
    // Room for the whole text up front: growing would free copies of a
    // token unwiped.
    const char* close = at_;
    while (close < end_ && *close != '"') close += *close == '\\' && close + 1 < end_ ? 2 : 1;
    out.reserve(out.size() + static_cast<size_t>(close - at_));
    while (at_ < end_) {
      unsigned char c = static_cast<unsigned char>(*at_++);
      if (c == '"') return true;
      // Raw control characters must be escaped in JSON, so a literal newline inside a string
      // fails.
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ == end_) return false;
      switch (*at_++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t point;
          if (!hex4(point)) return false;
          if (point >= 0xD800 && point <= 0xDBFF) {
            uint32_t low;
            if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
            at_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
          } else if (point >= 0xDC00 && point <= 0xDFFF) {
            // A low surrogate with no high one before it is rejected.
            return false;
          }
          appendUtf8(out, point);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  // A number, true, false or null, kept as written.
  bool literal(std::string& out) {
    skipSpace();
    const char* start = at_;
    for (const char* word : {"true", "false", "null"}) {
      size_t n = 0;
      while (word[n] && at_ + n < end_ && at_[n] == word[n]) ++n;
      // Only a prefix has to match, so "truex" takes "true"; the caller then fails on the x where
      // it expects ',' or '}'.
      if (word[n] == '\0') {
        at_ += n;
        out.assign(start, at_);
        return true;
      }
    }
    if (at_ < end_ && *at_ == '-') ++at_;
    if (at_ == end_ || !digit(*at_)) return false;
    // A leading 0 takes no more digits, so in "012" the read fails at the 1.
    if (*at_ == '0')
      ++at_;
    else
      while (at_ < end_ && digit(*at_)) ++at_;
    if (at_ < end_ && *at_ == '.') {
      ++at_;
      if (at_ == end_ || !digit(*at_)) return false;
      while (at_ < end_ && digit(*at_)) ++at_;
    }
    if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (at_ == end_ || !digit(*at_)) return false;
      while (at_ < end_ && digit(*at_)) ++at_;
    }
    out.assign(start, at_);
    return true;
  }

  // Any value, thrown away; depth bounds the recursion.
  bool skipValue(int depth) {
    // read starts nested values at depth 1, so the limit counts nesting below the top object.
    if (depth > JsonReader::DepthLimit) return false;
    char c = peek();
    if (c == '"') {
      std::string ignored;
      bool ok = string(ignored);
      CredentialStore::wipe(ignored);
      return ok;
    }
    if (c == '{') {
      take('{');
      if (take('}')) return true;
      do {
        std::string name;
        if (!string(name) || !take(':') || !skipValue(depth + 1)) return false;
      } while (take(','));
      return take('}');
    }
    if (c == '[') {
      take('[');
      if (take(']')) return true;
      do {
        if (!skipValue(depth + 1)) return false;
      } while (take(','));
      return take(']');
    }
    std::string ignored;
    return literal(ignored);
  }

 private:
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool hex4(uint32_t& value) {
    if (end_ - at_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = *at_++;
      int v = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (v < 0) return false;
      value = value * 16 + static_cast<uint32_t>(v);
    }
    return true;
  }

  // For 0xE9: 0xC0 | (0xE9 >> 6) is 0xC3 and 0x80 | 0x29 is 0xA9.
  static void appendUtf8(std::string& out, uint32_t point) {
    if (point < 0x80) {
      out += static_cast<char>(point);
    } else if (point < 0x800) {
      out += static_cast<char>(0xC0 | (point >> 6));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      out += static_cast<char>(0xE0 | (point >> 12));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (point >> 18));
      out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    }
  }

  const char* at_;
  const char* end_;
};

}  // namespace

JsonReader::~JsonReader() { clear(); }

void JsonReader::clear() {
  for (auto& member : members_) CredentialStore::wipe(member.second);
  members_.clear();
}

bool JsonReader::read(const char* data, size_t size) {
  // Clearing first means a failed read never leaves members from an earlier call.
  clear();
  Parser parser(data, size);
  bool ok = parser.take('{');
  if (ok && !parser.take('}')) {
    do {
      std::string name;
      ok = parser.string(name) && parser.take(':');
      if (!ok) break;
      const char next = parser.peek();
      if (next == '{' || next == '[') {
        ok = parser.skipValue(1);
      } else {
        std::string value;
        ok = next == '"' ? parser.string(value) : parser.literal(value);
        if (ok) {
          auto placed = members_.emplace(name, std::string());
          // The value's buffer is swapped into the table rather than copied. For a duplicate name
          // emplace inserts nothing, so the first value stays and the new one is wiped below.
          if (placed.second) placed.first->second.swap(value);
        }
        CredentialStore::wipe(value);
      }
    } while (ok && parser.take(','));
    ok = ok && parser.take('}');
  }
  // Trailing whitespace is allowed; anything else after the closing brace fails the whole read.
  parser.skipSpace();
  if (!ok || !parser.atEnd()) {
    clear();
    return false;
  }
  return true;
}

// The pointer refers into members_ and is good only until the next read or clear.
const std::string* JsonReader::find(const std::string& name) const {
  const auto found = members_.find(name);
  return found == members_.end() ? nullptr : &found->second;
}
