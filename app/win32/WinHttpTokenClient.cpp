#include "win32/WinHttpTokenClient.h"

#include "signin/CredentialStore.h"
#include "signin/OAuthTokenSource.h"

#include <windows.h>

#include <winhttp.h>

#include <string>

namespace {

std::wstring wide(const std::string& text) {
  // Addresses are ASCII (percent-encoded); anything else is refused by
  // WinHttpCrackUrl anyway.
  return std::wstring(text.begin(), text.end());
}

class Handle {
 public:
  explicit Handle(HINTERNET handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

int failure() {
  // The certificate check failed: the form never left. Windows reports
  // ERROR_WINHTTP_SECURE_FAILURE here (the details go to a status
  // callback); Wine reports the detail, or, since its TLS checks the chain
  // inside the handshake, ERROR_WINHTTP_SECURE_CHANNEL_ERROR (measured with
  // a self-signed certificate).
  switch (GetLastError()) {
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE: return OAuthTokenSource::Certificate;
    default: return OAuthTokenSource::Unreachable;
  }
}

}  // namespace

WinHttpTokenClient::WinHttpTokenClient(int timeoutMilliseconds) : timeout_(timeoutMilliseconds) {}

int WinHttpTokenClient::post(const std::string& url, const std::string& form, int& status,
                             std::string& body) {
  status = 0;
  CredentialStore::wipe(body);
  const std::wstring address = wide(url);
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  wchar_t host[256] = {};
  wchar_t path[2048] = {};
  wchar_t extra[2048] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host / sizeof host[0];
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = sizeof path / sizeof path[0];
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = sizeof extra / sizeof extra[0];
  if (!WinHttpCrackUrl(address.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS)
    return OAuthTokenSource::Unreachable;

  Handle session(WinHttpOpen(L"Zendrik", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  if (session.get() == nullptr) return OAuthTokenSource::Unreachable;
  WinHttpSetTimeouts(session.get(), timeout_, timeout_, timeout_, timeout_);
  Handle connection(WinHttpConnect(session.get(), host, parts.nPort, 0));
  if (connection.get() == nullptr) return OAuthTokenSource::Unreachable;
  const std::wstring target = std::wstring(path) + extra;
  Handle request(WinHttpOpenRequest(connection.get(), L"POST", target.c_str(), nullptr,
                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                    WINHTTP_FLAG_SECURE));
  if (request.get() == nullptr) return OAuthTokenSource::Unreachable;
  DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
  const wchar_t headers[] =
      L"Content-Type: application/x-www-form-urlencoded\r\nAccept: application/json\r\n";
  if (!WinHttpSendRequest(request.get(), headers, static_cast<DWORD>(-1),
                          const_cast<char*>(form.data()), static_cast<DWORD>(form.size()),
                          static_cast<DWORD>(form.size()), 0) ||
      !WinHttpReceiveResponse(request.get(), nullptr))
    return failure();

  DWORD code = 0;
  DWORD size = sizeof code;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
    return OAuthTokenSource::Unreachable;
  // One buffer for the whole answer: it holds tokens, and growing it would
  // free copies unwiped.
  body.reserve(BodyLimit);
  char chunk[4096];
  for (;;) {
    DWORD read = 0;
    const DWORD room = static_cast<DWORD>(std::min(sizeof chunk, BodyLimit - body.size()));
    if (room == 0) break;
    if (!WinHttpReadData(request.get(), chunk, room, &read)) {
      SecureZeroMemory(chunk, sizeof chunk);
      CredentialStore::wipe(body);
      return OAuthTokenSource::Unreachable;
    }
    if (read == 0) break;
    body.append(chunk, read);
  }
  SecureZeroMemory(chunk, sizeof chunk);
  status = static_cast<int>(code);
  return 0;
}
