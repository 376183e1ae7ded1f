/*
 * Checks JsonReader on bodies like a token endpoint's: only one top-level object is accepted, and
 * its scalar members are found as text with escapes decoded. Nested values stay unfindable, and a
 * refused or repeated read leaves no stale members.
 */
#include "signin/JsonReader.h"

#include <gtest/gtest.h>

#include <string>

TEST(JsonReader, ReadsTopLevelValues) {
  JsonReader json;
  // Of the two top-level access_token members, the first is the one found; the nested one is never
  // found.
  const std::string text =
      " {\"access_token\":\"eyJ0.a\\/b\",\"expires_in\": 3599 ,\"ext\":-1.5e+3,"
      "\"ok\":true,\"no\":null,\"nested\":{\"access_token\":\"inner\",\"a\":[1,{\"b\":[]}]},"
      "\"list\":[\"x\",2],\"u\":\"\\u00e9\\u3042\\ud83d\\ude00\\n\",\"access_token\":\"second\"}"
      "\r\n";
  ASSERT_TRUE(json.read(text.data(), text.size()));
  EXPECT_EQ(*json.find("access_token"), "eyJ0.a/b");
  // Numbers, true and null come back as their source text.
  EXPECT_EQ(*json.find("expires_in"), "3599");
  EXPECT_EQ(*json.find("ext"), "-1.5e+3");
  EXPECT_EQ(*json.find("ok"), "true");
  EXPECT_EQ(*json.find("no"), "null");
  EXPECT_EQ(*json.find("u"), "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\n");
  EXPECT_EQ(json.find("nested"), nullptr);
  EXPECT_EQ(json.find("list"), nullptr);
  EXPECT_EQ(json.find("b"), nullptr);
}

TEST(JsonReader, RefusesWhatIsNotOneObject) {
  const char* const texts[] = {
      "",
      "[]",
      "\"text\"",
      "{",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{\"a\":01}",
      "{\"a\":1.}",
      "{\"a\":tru}",
      "{\"a\":\"\x01\"}",
      "{\"a\":\"\\x\"}",
      "{\"a\":\"\\ud83d\"}",
      "{\"a\":\"\\ude00\"}",
      "{\"a\":\"\\u12\"}",
      "{\"a\":\"open}",
      "{\"a\":1}{}",
      "{\"a\":1} x",
      "{a:1}",
      "<html><body>Bad gateway</body></html>",
  };
  for (const char* text : texts) {
    JsonReader json;
    // A refused text must also leave find empty.
    EXPECT_FALSE(json.read(text, std::char_traits<char>::length(text))) << text;
    EXPECT_EQ(json.find("a"), nullptr) << text;
  }
}

TEST(JsonReader, EmptyObjectAndDepthLimit) {
  JsonReader json;
  EXPECT_TRUE(json.read("{ }", 3));
  std::string deep = "{\"a\":" + std::string(JsonReader::DepthLimit, '[') +
                     std::string(JsonReader::DepthLimit, ']') + "}";
  // An object holding DepthLimit nested arrays is still read; 100000 of them are refused.
  EXPECT_TRUE(json.read(deep.data(), deep.size()));
  deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_FALSE(json.read(deep.data(), deep.size()));
}

TEST(JsonReader, ReadingAgainForgetsTheOldMembers) {
  JsonReader json;
  ASSERT_TRUE(json.read("{\"a\":\"1\"}", 9));
  ASSERT_TRUE(json.read("{\"b\":\"2\"}", 9));
  EXPECT_EQ(json.find("a"), nullptr);
  EXPECT_EQ(*json.find("b"), "2");
}
