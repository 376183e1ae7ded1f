/*
 * Checks the URLs and form bodies OAuthEndpoints builds for each provider: the default hosts, a
 * tenant and a test base put in their place, which parameters each provider gets, and that every
 * value passes through urlEncode.
 */
#include "signin/OAuthEndpoints.h"

#include <gtest/gtest.h>

TEST(OAuthEndpoints, AuthorizeUrlsPerProviderTenantAndBase) {
  struct Case {
    OAuthEndpoints::Provider provider;
    const char* tenant;
    const char* base;
    const char* url;
  };
  const Case cases[] = {
      {OAuthEndpoints::Microsoft, "", "",
       "https://login.microsoftonline.com/common/oauth2/v2.0/authorize?client_id=id%2B1"
       "&response_type=code&redirect_uri=http%3A%2F%2Flocalhost%3A50123"
       "&scope=https%3A%2F%2Foutlook.office.com%2FSMTP.Send%20offline_access%20openid%20email"
       "&code_challenge=E9M-_c&code_challenge_method=S256&state=s%2Ft&response_mode=query"},
      {OAuthEndpoints::Microsoft, "organizations", "",
       "https://login.microsoftonline.com/organizations/oauth2/v2.0/authorize?client_id=id%2B1"
       "&response_type=code&redirect_uri=http%3A%2F%2Flocalhost%3A50123"
       "&scope=https%3A%2F%2Foutlook.office.com%2FSMTP.Send%20offline_access%20openid%20email"
       "&code_challenge=E9M-_c&code_challenge_method=S256&state=s%2Ft&response_mode=query"},
      // A tenant is one path segment, whatever is typed.
      {OAuthEndpoints::Microsoft, "a/b?c", "https://localhost:8443/",
       "https://localhost:8443/a%2Fb%3Fc/oauth2/v2.0/authorize?client_id=id%2B1"
       "&response_type=code&redirect_uri=http%3A%2F%2Flocalhost%3A50123"
       "&scope=https%3A%2F%2Foutlook.office.com%2FSMTP.Send%20offline_access%20openid%20email"
       "&code_challenge=E9M-_c&code_challenge_method=S256&state=s%2Ft&response_mode=query"},
      {OAuthEndpoints::Google, "ignored", "",
       "https://accounts.google.com/o/oauth2/v2/auth?client_id=id%2B1"
       "&response_type=code&redirect_uri=http%3A%2F%2F127.0.0.1%3A50123"
       "&scope=https%3A%2F%2Fmail.google.com%2F%20openid%20email"
       "&code_challenge=E9M-_c&code_challenge_method=S256&state=s%2Ft"
       "&access_type=offline&prompt=consent"},
      {OAuthEndpoints::Google, "", "https://localhost:8443",
       "https://localhost:8443/o/oauth2/v2/auth?client_id=id%2B1"
       "&response_type=code&redirect_uri=http%3A%2F%2F127.0.0.1%3A50123"
       "&scope=https%3A%2F%2Fmail.google.com%2F%20openid%20email"
       "&code_challenge=E9M-_c&code_challenge_method=S256&state=s%2Ft"
       "&access_type=offline&prompt=consent"},
  };
  for (const Case& c : cases) {
    OAuthEndpoints endpoints(c.provider, c.tenant, "id+1", "secret", c.base);
    // The arguments are the loopback port, the code challenge and the state; "s/t" shows the state
    // is encoded as "s%2Ft".
    EXPECT_EQ(endpoints.authorizeUrl(50123, "E9M-_c", "s/t"), c.url) << c.tenant << c.base;
  }
}

// With a test base, Google's token path is only "/token" after it, while Microsoft keeps the
// tenant and its oauth2 path.
TEST(OAuthEndpoints, TokenUrls) {
  struct Case {
    OAuthEndpoints::Provider provider;
    const char* tenant;
    const char* base;
    const char* url;
  };
  const Case cases[] = {
      {OAuthEndpoints::Microsoft, "", "",
       "https://login.microsoftonline.com/common/oauth2/v2.0/token"},
      {OAuthEndpoints::Microsoft, "consumers", "",
       "https://login.microsoftonline.com/consumers/oauth2/v2.0/token"},
      {OAuthEndpoints::Microsoft, "0f3c-77", "https://localhost:8443",
       "https://localhost:8443/0f3c-77/oauth2/v2.0/token"},
      {OAuthEndpoints::Google, "", "", "https://oauth2.googleapis.com/token"},
      {OAuthEndpoints::Google, "", "https://localhost:8443", "https://localhost:8443/token"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OAuthEndpoints(c.provider, c.tenant, "id", "", c.base).tokenUrl(), c.url);
}

TEST(OAuthEndpoints, FormsCarryTheSecretOnlyForGoogle) {
  // A secret given for Microsoft must never reach a form.
  OAuthEndpoints microsoft(OAuthEndpoints::Microsoft, "", "mid", "never-sent", "");
  EXPECT_EQ(microsoft.codeForm("M.C&1=", "ver_-~", 4000),
            "client_id=mid&grant_type=authorization_code&code=M.C%261%3D"
            "&redirect_uri=http%3A%2F%2Flocalhost%3A4000&code_verifier=ver_-~");
  // Microsoft's refresh form repeats the scope; Google's carries none.
  EXPECT_EQ(
      microsoft.refreshForm("r+t/"),
      "client_id=mid&grant_type=refresh_token&refresh_token=r%2Bt%2F"
      "&scope=https%3A%2F%2Foutlook.office.com%2FSMTP.Send%20offline_access%20openid%20email");
  // Google's forms put client_secret right after client_id, encoded like every other value.
  OAuthEndpoints google(OAuthEndpoints::Google, "", "gid.apps", "GOCSPX-a b", "");
  EXPECT_EQ(google.codeForm("4/0Ab", "v", 4000),
            "client_id=gid.apps&client_secret=GOCSPX-a%20b&grant_type=authorization_code"
            "&code=4%2F0Ab&redirect_uri=http%3A%2F%2F127.0.0.1%3A4000&code_verifier=v");
  EXPECT_EQ(google.refreshForm("1//0g"),
            "client_id=gid.apps&client_secret=GOCSPX-a%20b&grant_type=refresh_token"
            "&refresh_token=1%2F%2F0g");
  EXPECT_STREQ(microsoft.providerName(), "microsoft");
  EXPECT_STREQ(google.providerName(), "google");
}

TEST(OAuthEndpoints, UrlEncodingKeepsOnlyUnreserved) {
  EXPECT_EQ(OAuthEndpoints::urlEncode("AZaz09-._~"), "AZaz09-._~");
  // The explicit length 23 keeps the trailing NUL, which the literal's own length would drop.
  // Control bytes and bytes above 0x7F are encoded too, in upper-case hex.
  EXPECT_EQ(OAuthEndpoints::urlEncode(std::string(" !*'();:@&=+$,/?#[]%\x01\xFF\0", 23)),
            "%20%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D%25%01%FF%00");
}

TEST(OAuthEndpoints, TestBaseMustBeHttps) {
  EXPECT_EQ(OAuthEndpoints::testBase("https://localhost:8443"), "https://localhost:8443");
  EXPECT_EQ(OAuthEndpoints::testBase("http://localhost:8443"), "");
  EXPECT_EQ(OAuthEndpoints::testBase("https://"), "");
  EXPECT_EQ(OAuthEndpoints::testBase("HTTPS"), "");
  EXPECT_EQ(OAuthEndpoints::testBase(nullptr), "");
}
