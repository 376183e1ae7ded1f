#include "win32/WinHttpTokenClient.h"

#include "platform/CancelFlag.h"
#include "signin/CredentialStore.h"
#include "signin/OAuthTokenSource.h"

#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <string>

namespace {

// How often a waiting post looks at the cancel flag.
constexpr DWORD PollMilliseconds = 50;
// How long a cancelled post waits for WinHTTP to give up the closed request.
// Wine lets a call in progress run on (against a silent server, for minutes,
// past the time-outs): the post then goes without it, and the thread frees
// what they share when it ends.
constexpr DWORD GraceMilliseconds = 500;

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

// One post, shared by the thread that waits and the thread that runs
// WinHTTP's blocking calls; whichever is done last frees it. The request
// handle is closed exactly once, by whoever takes it from `request`.
struct WinHttpTokenClient::Exchange {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring target;
  std::string form;
  int timeout = 0;
  int result = OAuthTokenSource::Unreachable;
  DWORD status = 0;
  std::string body;
  HINTERNET volatile request = nullptr;
  volatile LONG cancelled = 0;
  volatile LONG owners = 1;

  ~Exchange() {
    CredentialStore::wipe(form);
    CredentialStore::wipe(body);
  }
  void release() {
    if (InterlockedDecrement(&owners) == 0) delete this;
  }
  void closeRequest() {
    HINTERNET handle = static_cast<HINTERNET>(
        InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&request), nullptr));
    if (handle != nullptr) WinHttpCloseHandle(handle);
  }
  // From the waiting side: WinHTTP gives up a request whose handle goes.
  void cancel() {
    InterlockedExchange(&cancelled, 1);
    closeRequest();
  }
  bool isCancelled() { return InterlockedCompareExchange(&cancelled, 0, 0) != 0; }
  void run();
  static DWORD WINAPI threadMain(void* self) {
    Exchange* exchange = static_cast<Exchange*>(self);
    exchange->run();
    exchange->release();
    return 0;
  }
};

void WinHttpTokenClient::Exchange::run() {
  Handle session(WinHttpOpen(L"Zendrik", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  if (session.get() == nullptr) return;
  WinHttpSetTimeouts(session.get(), timeout, timeout, timeout, timeout);
  Handle connection(WinHttpConnect(session.get(), host.c_str(), port, 0));
  if (connection.get() == nullptr) return;
  HINTERNET opened =
      WinHttpOpenRequest(connection.get(), L"POST", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
  if (opened == nullptr) return;
  InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&request), opened);
  // Cancelled before the handle was there to close: nothing is sent.
  if (isCancelled()) return closeRequest();
  DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(opened, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
  const wchar_t headers[] =
      L"Content-Type: application/x-www-form-urlencoded\r\nAccept: application/json\r\n";
  // A handle the waiting side closed fails the call it is in, or the next.
  if (!WinHttpSendRequest(opened, headers, static_cast<DWORD>(-1), const_cast<char*>(form.data()),
                          static_cast<DWORD>(form.size()), static_cast<DWORD>(form.size()), 0) ||
      !WinHttpReceiveResponse(opened, nullptr)) {
    result = isCancelled() ? OAuthTokenSource::Unreachable : failure();
    return closeRequest();
  }
  CredentialStore::wipe(form);
  DWORD code = 0;
  DWORD size = sizeof code;
  if (!WinHttpQueryHeaders(opened, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
    return closeRequest();
  // One buffer for the whole answer: it holds tokens, and growing it would
  // free copies unwiped.
  body.reserve(BodyLimit);
  char chunk[4096];
  for (;;) {
    DWORD read = 0;
    const DWORD room = static_cast<DWORD>(std::min(sizeof chunk, BodyLimit - body.size()));
    if (room == 0) break;
    if (isCancelled() || !WinHttpReadData(opened, chunk, room, &read)) {
      SecureZeroMemory(chunk, sizeof chunk);
      CredentialStore::wipe(body);
      return closeRequest();
    }
    if (read == 0) break;
    body.append(chunk, read);
  }
  SecureZeroMemory(chunk, sizeof chunk);
  closeRequest();
  status = code;
  result = 0;
}

WinHttpTokenClient::WinHttpTokenClient(int timeoutMilliseconds) : timeout_(timeoutMilliseconds) {}

int WinHttpTokenClient::post(const std::string& url, const std::string& form, int& status,
                             std::string& body, const CancelFlag* cancel) {
  status = 0;
  CredentialStore::wipe(body);
  if (cancel != nullptr && cancel->raised()) return OAuthTokenSource::Unreachable;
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

  Exchange* exchange = new Exchange;
  exchange->host = host;
  exchange->port = parts.nPort;
  exchange->target = std::wstring(path) + extra;
  exchange->form.reserve(form.size());
  exchange->form = form;
  exchange->timeout = timeout_;
  if (cancel == nullptr) {
    exchange->run();
  } else {
    // WinHTTP's blocking calls run on a thread of their own, so that this
    // one can watch the flag and close the request when it is raised.
    InterlockedIncrement(&exchange->owners);
    HANDLE thread = CreateThread(nullptr, 0, &Exchange::threadMain, exchange, 0, nullptr);
    if (thread == nullptr) {
      exchange->release();
      exchange->release();
      return OAuthTokenSource::Unreachable;
    }
    DWORD waited = WaitForSingleObject(thread, PollMilliseconds);
    while (waited == WAIT_TIMEOUT && !cancel->raised())
      waited = WaitForSingleObject(thread, PollMilliseconds);
    if (waited == WAIT_TIMEOUT) {
      exchange->cancel();
      waited = WaitForSingleObject(thread, GraceMilliseconds);
    }
    CloseHandle(thread);
    if (waited != WAIT_OBJECT_0) {
      // Still inside WinHTTP: the thread frees the exchange when it is done.
      exchange->release();
      return OAuthTokenSource::Unreachable;
    }
  }
  const int result = exchange->isCancelled() ? OAuthTokenSource::Unreachable : exchange->result;
  if (result == 0) {
    status = static_cast<int>(exchange->status);
    body.swap(exchange->body);
  }
  exchange->release();
  return result;
}
