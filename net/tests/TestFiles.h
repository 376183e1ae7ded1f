#pragma once
// Files the tests share with the Linux side (reference data, the SMTP
// server's output). Under Wine a Linux path /x is Z:/x.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace testfiles {

inline std::string hostPath(const std::string& linuxPath) {
#if defined(_WIN32)
  if (!linuxPath.empty() && linuxPath[0] == '/') return "Z:" + linuxPath;
#endif
  return linuxPath;
}

inline std::string fromEnvironment(const char* variable, const std::string& rest = "") {
  const char* value = std::getenv(variable);
  return value != nullptr ? hostPath(std::string(value) + rest) : std::string();
}

inline bool readFile(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  contents = text.str();
  return true;
}

inline std::string fromHex(const std::string& hex) {
  std::string bytes;
  if (hex == "-") return bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Lower-case hex, "-" for nothing (as the SMTP test server writes names).
inline std::string toHex(const std::string& bytes) {
  static const char HEX[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += HEX[c >> 4];
    hex += HEX[c & 15];
  }
  return hex.empty() ? "-" : hex;
}

// The SMTP test server writes mail n as <directory>/message-000n.<extension>.
inline std::string messagePath(const std::string& directory, int number, const char* extension) {
  char name[64];
  std::snprintf(name, sizeof name, "/message-%04d.%s", number, extension);
  return directory + name;
}

inline int messageCount(const std::string& directory) {
  std::string ignored;
  int count = 0;
  while (readFile(messagePath(directory, count + 1, "eml"), ignored)) ++count;
  return count;
}

}  // namespace testfiles
