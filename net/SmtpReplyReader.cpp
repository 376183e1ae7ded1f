#include "SmtpReplyReader.h"

#include <algorithm>
#include <cstring>

SmtpReplyReader::SmtpReplyReader(SmtpByteSource& source) : source(source), end(0), received(0) {}

int SmtpReplyReader::read() { return readReply(nullptr); }

int SmtpReplyReader::readLines(std::vector<std::string>& lines) { return readReply(&lines); }

int SmtpReplyReader::readReply(std::vector<std::string>* lines) {
  end = 0;
  received = 0;
  if (!receiveAfresh()) return 0;

  int line = 0;
  int first = -1;
  for (int count = 1; count <= MAX_LINES; ++count) {
    // A receive may end anywhere, even inside "250-": judging a line by
    // a partial code would fail a step the server accepted.
    if (!receiveLineHead(line)) return 0;
    int code = parseCode(buffer + line, buffer + end);
    if (first < 0) {
      first = code;
      if (code < 100 || code > 999) return code;
    } else if (code != first) {
      return 0;
    }
    bool last = end - line < 4 || buffer[line + 3] != '-';

    // Scan from the separator byte on, so a bare LF right behind the
    // code ends the line too.
    int scan = line + std::min(3, end - line);
    std::string text;
    const unsigned char* lf;
    while ((lf = static_cast<const unsigned char*>(std::memchr(buffer + scan, '\n', end - scan))) ==
           nullptr) {
      if (lines != nullptr) text.append(reinterpret_cast<const char*>(buffer + line), end - line);
      // The rest of this line is not needed: receive afresh.
      if (!receiveAfresh()) return 0;
      scan = 0;
      line = 0;
    }
    if (lines != nullptr) {
      text.append(reinterpret_cast<const char*>(buffer + line), lf - (buffer + line));
      if (!text.empty() && text.back() == '\r') text.pop_back();
      lines->push_back(std::move(text));
    }
    line = static_cast<int>(lf - buffer) + 1;
    if (last) return first;
  }
  return 0;
}

// Refills the whole buffer; false when the peer sends nothing more.
bool SmtpReplyReader::receiveAfresh() {
  int count = receiveInto(0);
  if (count <= 0) return false;
  end = count;
  return true;
}

// One receive behind `offset`, never past the buffer or the reply's byte
// budget; 0 or less when nothing more may or will come.
int SmtpReplyReader::receiveInto(int offset) {
  int room = std::min(BUFFER_SIZE - offset, MAX_BYTES - received);
  if (room <= 0) return 0;
  int count = source.receive(buffer + offset, room);
  if (count <= 0) return count;
  count = std::min(count, room);
  received += count;
  return count;
}

// Makes sure the line at `line` holds its code and the byte behind it, or
// its LF; moves the line to the start of the buffer when more is needed.
bool SmtpReplyReader::receiveLineHead(int& line) {
  while (end - line < 4 && std::memchr(buffer + line, '\n', end - line) == nullptr) {
    int kept = end - line;
    std::memmove(buffer, buffer + line, kept);
    line = 0;
    end = kept;
    int count = receiveInto(kept);
    if (count <= 0) return false;
    end += count;
  }
  return true;
}

// atoi over a range that is not terminated: white space, a sign, digits.
int SmtpReplyReader::parseCode(const unsigned char* p, const unsigned char* e) {
  while (p < e && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < e && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  int value = 0;
  for (; p < e && *p >= '0' && *p <= '9'; ++p) {
    if (value < 100000)  // large enough to be no code; no overflow
      value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}
