/*
 * Drives RedirectRequest, which parses a raw HTTP request against an expected state. Each case
 * checks the outcome, the code or error it extracts and the start of the response it builds. The
 * cases show its rules: only a GET of path "/" with an HTTP version is handled, and the state must
 * appear once and match exactly before code or error counts. Values are URL-decoded, and error
 * loses CR, LF, '<' and '>'. The static helpers ends() and urlDecode() are tested on their own.
 */
#include "signin/RedirectRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps a target in a complete GET request with a few headers, ending in the blank line that
// ends() looks for.
std::string get(const std::string& target) {
  return "GET " + target +
         " HTTP/1.1\r\nHost: localhost:50123\r\nUser-Agent: test\r\nAccept: */*\r\n\r\n";
}

const char* const State = "St4te_-x";

}  // namespace

TEST(RedirectRequest, Outcomes) {
  struct Case {
    std::string request;
    RedirectRequest::Outcome outcome;
    const char* code;
    const char* error;
    const char* status;  // start of the response
  };
  // A non-GET or versionless request line gives BadRequest, and a path other than "/" gives
  // NotFound. A wrong, absent, shortened or doubled state gives WrongState even when error is
  // present, and only after that does an empty or absent code give MissingCode. Extra parameters
  // such as session_state are ignored. The last request is cut to 8192 bytes, so it is long and
  // has no blank line; it gives TooLarge.
  const Case cases[] = {
      {get("/?code=M.C1%2F2%2B3&state=St4te_-x"), RedirectRequest::Code, "M.C1/2+3", "",
       "HTTP/1.1 200 OK\r\n"},
      {get("/?state=St4te_-x&code=abc&session_state=zz"), RedirectRequest::Code, "abc", "",
       "HTTP/1.1 200 OK\r\n"},
      {get("/?code=abc&state=wrong"), RedirectRequest::WrongState, "", "",
       "HTTP/1.1 400 Bad Request\r\n"},
      {get("/?code=abc"), RedirectRequest::WrongState, "", "", "HTTP/1.1 400 Bad Request\r\n"},
      {get("/?code=abc&state=St4te_-"), RedirectRequest::WrongState, "", "",
       "HTTP/1.1 400 Bad Request\r\n"},
      // Two states: not a redirect of the provider's.
      {get("/?code=abc&state=St4te_-x&state=St4te_-x"), RedirectRequest::WrongState, "", "",
       "HTTP/1.1 400 Bad Request\r\n"},
      {get("/?state=St4te_-x"), RedirectRequest::MissingCode, "", "",
       "HTTP/1.1 400 Bad Request\r\n"},
      {get("/?state=St4te_-x&code="), RedirectRequest::MissingCode, "", "",
       "HTTP/1.1 400 Bad Request\r\n"},
      {get("/?error=access_denied&error_description=The+user+said+no&state=St4te_-x"),
       RedirectRequest::Denied, "", "access_denied", "HTTP/1.1 200 OK\r\n"},
      {get("/?error=%0D%0Abad%3Cb%3E&state=St4te_-x"), RedirectRequest::Denied, "", "badb",
       "HTTP/1.1 200 OK\r\n"},
      {get("/?error=access_denied&state=other"), RedirectRequest::WrongState, "", "",
       "HTTP/1.1 400 Bad Request\r\n"},
      {get("/favicon.ico"), RedirectRequest::NotFound, "", "", "HTTP/1.1 404 Not Found\r\n"},
      {get("/other?code=abc&state=St4te_-x"), RedirectRequest::NotFound, "", "",
       "HTTP/1.1 404 Not Found\r\n"},
      {"POST /?code=abc&state=St4te_-x HTTP/1.1\r\n\r\n", RedirectRequest::BadRequest, "", "",
       "HTTP/1.1 400 Bad Request\r\n"},
      {"GET /?code=abc&state=St4te_-x\r\n\r\n", RedirectRequest::BadRequest, "", "",
       "HTTP/1.1 400 Bad Request\r\n"},
      {"\x16\x03\x01\x02\x00\x01", RedirectRequest::BadRequest, "", "",
       "HTTP/1.1 400 Bad Request\r\n"},
      {get("/?code=" + std::string(9000, 'x') + "&state=St4te_-x").substr(0, 8192),
       RedirectRequest::TooLarge, "", "", "HTTP/1.1 431 "},
  };
  for (const Case& c : cases) {
    // The same expected state serves every case; Denied answers 200 OK just like Code.
    RedirectRequest request(c.request.data(), c.request.size(), State);
    EXPECT_EQ(request.outcome(), c.outcome) << c.request.substr(0, 80);
    EXPECT_EQ(request.code(), c.code) << c.request.substr(0, 80);
    EXPECT_EQ(request.error(), c.error) << c.request.substr(0, 80);
    // Only the leading status text is compared, just "HTTP/1.1 431 " for TooLarge, so headers and
    // body can change freely.
    EXPECT_EQ(request.response().compare(0, std::string(c.status).size(), c.status), 0)
        << request.response();
  }
}

TEST(RedirectRequest, NoExpectedStateMatchesNothing) {
  // An empty expected state does not match an empty state parameter either.
  const std::string request = get("/?code=abc&state=");
  EXPECT_EQ(RedirectRequest(request.data(), request.size(), "").outcome(),
            RedirectRequest::WrongState);
}

TEST(RedirectRequest, PageIsUtf8AndSaysSo) {
  const std::string request = get("/?code=abc&state=St4te_-x");
  const std::string response = RedirectRequest(request.data(), request.size(), State).response();
  EXPECT_NE(response.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
  // サインインしました。このウィンドウを閉じてください。 in UTF-8.
  EXPECT_NE(response.find("\xE3\x82\xB5\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\xA4\xE3\x83\xB3\xE3\x81\x97"
                          "\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82\xE3\x81\x93\xE3\x81\xAE"
                          "\xE3\x82\xA6\xE3\x82\xA3\xE3\x83\xB3\xE3\x83\x89\xE3\x82\xA6\xE3\x82\x92"
                          "\xE9\x96\x89\xE3\x81\x98\xE3\x81\xA6\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95"
                          "\xE3\x81\x84\xE3\x80\x82"),
            std::string::npos);
  const size_t head = response.find("\r\n\r\n");
  ASSERT_NE(head, std::string::npos);
  // Content-Length must equal the bytes after the blank line: the body starts at head + 4, past
  // the four bytes of "\r\n\r\n".
  EXPECT_NE(response.find("Content-Length: " + std::to_string(response.size() - head - 4) + "\r\n"),
            std::string::npos);
  // The page must not echo the authorization code back.
  EXPECT_EQ(response.find("abc"), std::string::npos);
}

TEST(RedirectRequest, EndsAtTheBlankLine) {
  // The first text stops after the last header's CRLF; the second adds the blank line that ends
  // the head. Empty input is not complete.
  EXPECT_FALSE(RedirectRequest::ends("GET / HTTP/1.1\r\nHost: x\r\n", 26));
  EXPECT_TRUE(RedirectRequest::ends("GET / HTTP/1.1\r\nHost: x\r\n\r\n", 28));
  EXPECT_FALSE(RedirectRequest::ends("", 0));
}

TEST(RedirectRequest, UrlDecode) {
  // '+' becomes a space and %XX decodes in either letter case, while an invalid "%zz" and a
  // truncated trailing "%4" are kept as they stand.
  EXPECT_EQ(RedirectRequest::urlDecode("a+b%20c%2f%2F%zz%4"), "a b c//%zz%4");
}
