/*
 * Feeds TokenResponse an HTTP status and a body, then checks the kind it assigns and what it takes
 * out. The extracted values are the access and refresh tokens, expires_in, the account from the
 * id_token payload and a cleaned error word. idToken builds a three-part token whose middle part
 * is the given JSON in base64url, so the account rules can be tested without a real token.
 */
#include "signin/TokenResponse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// header.payload.signature with the payload's JSON in base64url.
std::string idToken(const std::string& payload) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // Three bytes at a time become four characters. The third and fourth are written only when the
  // second and third bytes exist, so there is no '=' padding; 4 bytes give 4 + 2 = 6 characters.
  for (size_t i = 0; i < payload.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(payload[i])) << 16;
    if (i + 1 < payload.size()) v |= uint32_t(uint8_t(payload[i + 1])) << 8;
    if (i + 2 < payload.size()) v |= uint8_t(payload[i + 2]);
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    if (i + 1 < payload.size()) out += alphabet[(v >> 6) & 63];
    if (i + 2 < payload.size()) out += alphabet[v & 63];
  }
  // Header and signature are fixed; the tests vary only the payload.
  return "eyJhbGciOiJSUzI1NiJ9." + out + ".c2ln";
}

}  // namespace

TEST(TokenResponse, Interpretations) {
  struct Case {
    int status;
    std::string body;
    TokenResponse::Kind kind;
    const char* access;
    const char* refresh;
    long expiresIn;
    const char* account;
    const char* error;
  };
  // On 200, access_token is required and a token_type other than bearer, in any letter case, gives
  // Malformed. A missing, zero or negative expires_in gives 300, and a numeric string is read.
  // email beats preferred_username, and an unreadable id_token only leaves the account empty. A
  // 5xx with an error word, or temporarily_unavailable at 400, is Unavailable. invalid_grant at
  // 4xx is InvalidGrant, and other words are Refused. No error word, HTML, empty bodies and tokens
  // on a 5xx are Malformed.
  const Case cases[] = {
      {200,
       "{\"token_type\":\"Bearer\",\"scope\":\"https://outlook.office.com/SMTP.Send\","
       "\"expires_in\":3599,\"access_token\":\"at1\",\"refresh_token\":\"rt1\",\"id_token\":\"" +
           idToken("{\"preferred_username\":\"taro@example.com\",\"name\":\"Taro\"}") + "\"}",
       TokenResponse::Granted, "at1", "rt1", 3599, "taro@example.com", ""},
      {200,
       "{\"access_token\":\"at2\",\"expires_in\":\"1800\",\"token_type\":\"bearer\","
       "\"id_token\":\"" +
           idToken("{\"email\":\"hanako@gmail.com\",\"preferred_username\":\"other\"}") + "\"}",
       TokenResponse::Granted, "at2", "", 1800, "hanako@gmail.com", ""},
      {200, "{\"access_token\":\"at3\",\"token_type\":\"Bearer\"}", TokenResponse::Granted, "at3",
       "", 300, "", ""},
      {200, "{\"access_token\":\"at4\",\"expires_in\":0}", TokenResponse::Granted, "at4", "", 300,
       "", ""},
      {200, "{\"access_token\":\"at5\",\"expires_in\":-5,\"id_token\":\"garbage\"}",
       TokenResponse::Granted, "at5", "", 300, "", ""},
      {200, "{\"access_token\":\"at6\",\"token_type\":\"mac\"}", TokenResponse::Malformed, "", "",
       300, "", "invalid_response"},
      {400, "{\"error\":\"invalid_grant\",\"error_description\":\"AADSTS70000: token expired\"}",
       TokenResponse::InvalidGrant, "", "", 300, "", "invalid_grant"},
      {401, "{\"error\":\"invalid_client\",\"error_description\":\"secret\"}",
       TokenResponse::Refused, "", "", 300, "", "invalid_client"},
      {400, "{\"error\":\"bad\\r\\nline [x]\"}", TokenResponse::Refused, "", "", 300, "",
       "badlinex"},
      // Down for a moment: whatever the word, a 5xx; these words at any status.
      {503, "{\"error\":\"temporarily_unavailable\"}", TokenResponse::Unavailable, "", "", 300, "",
       "temporarily_unavailable"},
      {500, "{\"error\":\"server_error\",\"error_description\":\"AADSTS9001\"}",
       TokenResponse::Unavailable, "", "", 300, "", "server_error"},
      {400, "{\"error\":\"temporarily_unavailable\"}", TokenResponse::Unavailable, "", "", 300, "",
       "temporarily_unavailable"},
      {502, "{\"error\":\"invalid_grant\"}", TokenResponse::Unavailable, "", "", 300, "",
       "invalid_grant"},
      {200, "{\"expires_in\":3600}", TokenResponse::Malformed, "", "", 300, "", "invalid_response"},
      {502, "<html><head><title>502 Bad Gateway</title></head></html>", TokenResponse::Malformed,
       "", "", 300, "", "invalid_response"},
      {500, "{\"access_token\":\"at7\"}", TokenResponse::Malformed, "", "", 300, "",
       "invalid_response"},
      {200, "", TokenResponse::Malformed, "", "", 300, "", "invalid_response"},
  };
  for (const Case& c : cases) {
    TokenResponse response(c.status, c.body);
    EXPECT_EQ(response.kind(), c.kind) << c.body;
    EXPECT_EQ(response.accessToken(), c.access) << c.body;
    EXPECT_EQ(response.refreshToken(), c.refresh) << c.body;
    // expiresIn is 300 in every case that is not a grant with a positive expires_in.
    EXPECT_EQ(response.expiresIn(), c.expiresIn) << c.body;
    EXPECT_EQ(response.account(), c.account) << c.body;
    EXPECT_EQ(response.error(), c.error) << c.body;
  }
}

TEST(TokenResponse, AccountOfIdToken) {
  // CR and LF are dropped from the account. An empty email falls through to preferred_username. No
  // usable claim, a payload that is not JSON, a token without dots, or a '!' in the middle part
  // all give an empty account.
  EXPECT_EQ(TokenResponse::accountOf(idToken("{\"email\":\"a\\r\\nb@x.jp\"}")), "ab@x.jp");
  EXPECT_EQ(TokenResponse::accountOf(idToken("{\"email\":\"\",\"preferred_username\":\"p\"}")),
            "p");
  EXPECT_EQ(TokenResponse::accountOf(idToken("{\"sub\":\"1\"}")), "");
  EXPECT_EQ(TokenResponse::accountOf(idToken("not json")), "");
  EXPECT_EQ(TokenResponse::accountOf("no-dots"), "");
  EXPECT_EQ(TokenResponse::accountOf("a.b!c.d"), "");
}
