/*
 * Tests Autostart against an in-memory Run key: the command it writes, when it counts as switched
 * on, how two program paths compare, and how set adds, replaces, removes and reports failures.
 * Each test builds its own MemoryRunKey, so no value carries from one test to the next.
 */
#include "platform/Autostart.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/RunKey.h"

namespace {

// The Run key in memory; `fail` makes every change return that code.
class MemoryRunKey : public RunKey {
 public:
  // Reads never fail, even with `fail` set, so isOn can still be checked after a change that
  // failed.
  long read(const char* name, std::string& text) override {
    auto it = values.find(name);
    if (it == values.end()) return NotFound;
    text = it->second;
    return Success;
  }
  long write(const char* name, const std::string& text) override {
    if (fail) return fail;
    values[name] = text;
    return Success;
  }
  long remove(const char* name) override {
    if (fail) return fail;
    // NotFound when the name was absent, the case that set(false) must still report as done.
    return values.erase(name) ? Success : NotFound;
  }
  std::map<std::string, std::string> values;
  long fail = 0;
};

const char kPath[] = "C:\\Program Files\\Zendrik\\zendrik.exe";

TEST(Autostart, CommandIsTheQuotedProgramPath) {
  MemoryRunKey key;
  EXPECT_EQ(Autostart(key, kPath).command(), "\"C:\\Program Files\\Zendrik\\zendrik.exe\"");
}

TEST(Autostart, OnOnlyForAValueNamingThisProgram) {
  const struct {
    const char* value;  // null: no value
    bool on;
  } cases[] = {
      {nullptr, false},
      {"\"C:\\Program Files\\Zendrik\\zendrik.exe\"", true},
      {"\"c:\\program files\\zendrik\\ZENDRIK.EXE\"", true},
      {"C:\\Program Files\\Zendrik\\zendrik.exe", false},
      {"\"D:\\Zendrik\\zendrik.exe\"", false},
      {"\"C:\\Program Files\\Zendrik\\zendrik.exe\" /x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    MemoryRunKey key;
    // With no value the key has no entry at all, which is a different case from the empty string
    // below.
    if (c.value) key.values["Zendrik"] = c.value;
    EXPECT_EQ(Autostart(key, kPath).isOn(), c.on) << (c.value ? c.value : "(none)");
  }
}

TEST(Autostart, OnlyTheSingleByteLettersOfAPathFold) {
  // 0x83 0x41 and 0x83 0x61 are two different katakana ("ア", "ヂ"): their
  // second bytes look like 'A' and 'a' but are no letters.
  EXPECT_FALSE(Autostart::samePath("C:\\\x83\x41\\z.exe", "C:\\\x83\x61\\z.exe"));
  EXPECT_TRUE(Autostart::samePath("C:\\\x83\x41\\Z.EXE", "c:\\\x83\x41\\z.exe"));
  // A path that is only the start of the other does not match.
  EXPECT_FALSE(Autostart::samePath("C:\\a", "C:\\ab"));
}

TEST(Autostart, SetWritesReplacesAndDeletes) {
  MemoryRunKey key;
  key.values["Zendrik"] = "\"D:\\Old\\zendrik.exe\"";
  // A value under another name, which set(false) must leave as it is.
  key.values["Other"] = "other.exe";
  Autostart autostart(key, kPath);
  EXPECT_EQ(autostart.set(true), 0);
  EXPECT_EQ(key.values["Zendrik"], autostart.command());
  EXPECT_TRUE(autostart.isOn());
  EXPECT_EQ(autostart.set(false), 0);
  EXPECT_EQ(key.values.count("Zendrik"), 0u);
  EXPECT_EQ(key.values["Other"], "other.exe");
  // Already gone is what was asked for.
  EXPECT_EQ(autostart.set(false), 0);
}

TEST(Autostart, FailuresReturnTheSystemCodeAndChangeNothing) {
  MemoryRunKey key;
  key.fail = 5;  // ERROR_ACCESS_DENIED
  Autostart autostart(key, kPath);
  EXPECT_EQ(autostart.set(true), 5);
  EXPECT_TRUE(key.values.empty());
  // Put in by hand after the failed write, so the failed removal can be seen to leave the value in
  // place.
  key.values["Zendrik"] = autostart.command();
  EXPECT_EQ(autostart.set(false), 5);
  EXPECT_TRUE(autostart.isOn());
}

}  // namespace
