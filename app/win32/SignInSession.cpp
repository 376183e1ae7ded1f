#include "win32/SignInSession.h"

#include "signin/CredentialStore.h"
#include "signin/OAuthTokenSource.h"
#include "signin/Pkce.h"
#include "signin/RedirectRequest.h"
#include "signin/TokenClient.h"
#include "signin/TokenResponse.h"

#include <ws2tcpip.h>

#include <cstring>

namespace {

// A browser that opens a connection and sends nothing holds the listener
// this long at most.
constexpr DWORD RequestTimeout = 5000;
// How often the thread looks at the cancel flag and the deadline.
constexpr long PollMilliseconds = 100;

// Waits up to the given time for data on one socket; 1500 ms becomes {1 s, 500000 µs}. Winsock
// ignores select's first argument, and a result of 1 means this socket is readable.
bool waitReadable(SOCKET socket, long milliseconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval wait = {milliseconds / 1000, (milliseconds % 1000) * 1000};
  return select(0, &readable, nullptr, nullptr, &wait) == 1;
}

// No other program may bind the port beside ours and take the redirect
// (with its code). A system that does not know the option still listens.
void bindAlone(SOCKET socket) {
  BOOL exclusive = TRUE;
  setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
}

// Loops because send may take only part of the bytes. It stops without reporting when send returns
// an error or zero.
void sendAll(SOCKET socket, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const int n = send(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

// endpoints_ stays None until begin copies in real endpoints. The Winsock start here is paired
// with WSACleanup in the destructor.
SignInSession::SignInSession(TokenClient& client, RandomSource& random)
    : client_(client),
      random_(random),
      endpoints_(OAuthEndpoints::None, "", "", "", ""),
      cancel_(new CancelFlag) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}

// The thread is told to stop and is joined before the listeners and secrets it uses are closed and
// wiped.
SignInSession::~SignInSession() {
  cancel();
  finish();
  closeListeners();
  forgetTokens();
  CredentialStore::wipe(verifier_);
  CredentialStore::wipe(expectedState_);
  WSACleanup();
}

std::string SignInSession::begin(const OAuthEndpoints& endpoints, HWND notify, UINT message,
                                 DWORD timeoutMilliseconds) {
  // A previous sign-in's thread is stopped and joined first, so only one worker runs at a time and
  // nothing it writes races the reset below.
  cancel();
  finish();
  closeListeners();
  forgetTokens();
  failureCode_ = 0;
  error_.clear();
  // A fresh flag for each sign-in, because the old one stays raised after cancel.
  cancel_.reset(new CancelFlag);
  InterlockedExchange(&state_, Idle);

  Pkce pkce;
  // Failing here leaves the state Idle with no listener open.
  if (!pkce.generate(random_)) return "";

  // 127.0.0.1 on a port the system picks, then [::1] on the same port.
  listeners_[0] = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listeners_[0] == INVALID_SOCKET) return "";
  sockaddr_in v4 = {};
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof v4;
  bindAlone(listeners_[0]);
  // Port 0 lets bind pick a free port; getsockname then reads the chosen port back into v4.
  if (bind(listeners_[0], reinterpret_cast<sockaddr*>(&v4), sizeof v4) != 0 ||
      listen(listeners_[0], SOMAXCONN) != 0 ||
      getsockname(listeners_[0], reinterpret_cast<sockaddr*>(&v4), &length) != 0) {
    closeListeners();
    return "";
  }
  port_ = ntohs(v4.sin_port);
  listeners_[1] = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  if (listeners_[1] != INVALID_SOCKET) {
    DWORD only = 1;
    setsockopt(listeners_[1], IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&only),
               sizeof only);
    bindAlone(listeners_[1]);
    sockaddr_in6 v6 = {};
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    v6.sin6_port = htons(static_cast<u_short>(port_));
    if (bind(listeners_[1], reinterpret_cast<sockaddr*>(&v6), sizeof v6) != 0 ||
        listen(listeners_[1], SOMAXCONN) != 0) {
      closesocket(listeners_[1]);
      listeners_[1] = INVALID_SOCKET;
    }
  }

  endpoints_ = endpoints;
  // Old secrets are zeroed before they are replaced, so no copy lingers in the freed buffers.
  CredentialStore::wipe(verifier_);
  CredentialStore::wipe(expectedState_);
  verifier_ = pkce.verifier();
  expectedState_ = pkce.state();
  notify_ = notify;
  message_ = message;
  deadline_ = GetTickCount() + timeoutMilliseconds;
  const std::string address = endpoints_.authorizeUrl(port_, pkce.challenge(), pkce.state());
  // Waiting is set before the thread exists, so afterwards only the thread moves the state, and
  // only to a final value.
  InterlockedExchange(&state_, Waiting);
  thread_ = CreateThread(nullptr, 0, &SignInSession::threadMain, this, 0, nullptr);
  // Without a thread the session returns to Idle with nothing listening, and no message is posted.
  if (thread_ == nullptr) {
    InterlockedExchange(&state_, Idle);
    closeListeners();
    return "";
  }
  return address;
}

// The thread notices the raised flag within one poll (about 100 ms), inside serve's read loop, or
// through the flag handed to the token post.
void SignInSession::cancel() { cancel_->raise(CancelFlag::Exit); }

// Blocks until the worker returns. It does nothing when no thread was started or it has already
// been joined.
void SignInSession::finish() {
  if (thread_ == nullptr) return;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

void SignInSession::forgetTokens() {
  CredentialStore::wipe(refreshToken_);
  CredentialStore::wipe(accessToken_);
  expiresIn_ = 0;
  account_.clear();
}

DWORD WINAPI SignInSession::threadMain(void* self) {
  static_cast<SignInSession*>(self)->run();
  return 0;
}

void SignInSession::run() {
  for (;;) {
    if (cancel_->raised()) return end(Cancelled);
    // Unsigned difference: right across the wrap of the tick count.
    if (static_cast<LONG>(GetTickCount() - deadline_) >= 0) return end(TimedOut);
    fd_set readable;
    FD_ZERO(&readable);
    // A missing [::1] listener leaves a single socket in the set.
    for (SOCKET listener : listeners_)
      if (listener != INVALID_SOCKET) FD_SET(listener, &readable);
    timeval wait = {0, PollMilliseconds * 1000};
    // On a timeout or an error the loop goes back round to check cancel and the deadline again.
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
    for (SOCKET listener : listeners_) {
      if (listener == INVALID_SOCKET || !FD_ISSET(listener, &readable)) continue;
      SOCKET connection = accept(listener, nullptr, nullptr);
      if (connection == INVALID_SOCKET) continue;
      std::string code;
      const bool ended = serve(connection, code);
      closesocket(connection);
      // A request that ends nothing (empty, wrong path or wrong state) is closed and the loop
      // keeps listening.
      if (!ended) continue;
      if (!code.empty()) {
        redeem(code);
        CredentialStore::wipe(code);
      } else {
        // An ended request without a code is a denial, and serve has already set failureCode_ and
        // error_.
        end(Failed);
      }
      return;
    }
  }
}

// Reads one request until RedirectRequest::ends finds its end, the buffer fills, 5 s pass or
// cancel is raised. It answers the request whatever its outcome, and returns true only for a code
// or a denial.
bool SignInSession::serve(SOCKET connection, std::string& code) {
  char buffer[RedirectRequest::SizeLimit];
  size_t size = 0;
  const DWORD started = GetTickCount();
  while (size < sizeof buffer && !RedirectRequest::ends(buffer, size)) {
    const DWORD waited = GetTickCount() - started;
    if (waited >= RequestTimeout || cancel_->raised()) break;
    // Each wait is at most 100 ms so cancel is seen quickly, and it shrinks near the limit: after
    // 4950 ms waited, only 50 ms remain.
    if (!waitReadable(connection, std::min<long>(PollMilliseconds, RequestTimeout - waited)))
      continue;
    const int n = recv(connection, buffer + size, static_cast<int>(sizeof buffer - size), 0);
    if (n <= 0) break;
    size += static_cast<size_t>(n);
  }
  // When nothing was read, no answer is sent and the connection is simply dropped.
  if (size == 0) return false;
  RedirectRequest request(buffer, size, expectedState_);
  // The buffer may hold the code, so it is zeroed as soon as it has been parsed.
  SecureZeroMemory(buffer, sizeof buffer);
  sendAll(connection, request.response());
  // Half-closing after the answer tells the browser that the response is complete.
  shutdown(connection, SD_SEND);
  switch (request.outcome()) {
    case RedirectRequest::Code: code = request.code(); return true;
    case RedirectRequest::Denied:
      failureCode_ = OAuthTokenSource::SignInAgain;
      error_ = request.error();
      return true;
    // Other outcomes were answered but do not end the sign-in.
    default: return false;
  }
}

void SignInSession::redeem(const std::string& code) {
  // The listener has served its purpose: nobody else gets an answer.
  closeListeners();
  std::string form = endpoints_.codeForm(code, verifier_, port_);
  int status = 0;
  std::string body;
  const int sent = client_.post(endpoints_.tokenUrl(), form, status, body, cancel_.get());
  CredentialStore::wipe(form);
  CredentialStore::wipe(verifier_);
  // A nonzero result from post becomes failureCode_, unless a raised cancel flag accounts for it.
  if (sent != 0) {
    CredentialStore::wipe(body);
    if (cancel_->raised()) return end(Cancelled);
    failureCode_ = sent;
    return end(Failed);
  }
  TokenResponse response(status, body);
  CredentialStore::wipe(body);
  if (response.kind() != TokenResponse::Granted || response.refreshToken().empty()) {
    // Without a refresh token the sign-in would last one hour: refused too.
    failureCode_ =
        response.kind() == TokenResponse::Malformed || response.kind() == TokenResponse::Unavailable
            ? OAuthTokenSource::Unreachable
            : OAuthTokenSource::SignInAgain;
    // A grant that lacks a refresh token carries no provider error, so the word no_refresh_token
    // is reported instead.
    error_ = response.kind() == TokenResponse::Granted ? "no_refresh_token" : response.error();
    return end(Failed);
  }
  // The results are stored before end publishes SignedIn, so a window woken by the message finds
  // them already set.
  refreshToken_ = response.refreshToken();
  accessToken_ = response.accessToken();
  expiresIn_ = response.expiresIn();
  account_ = response.account();
  end(SignedIn);
}

// The state is published before the message is posted, so the window reads the final state when
// the message arrives.
void SignInSession::end(State state) {
  closeListeners();
  InterlockedExchange(&state_, state);
  if (notify_ != nullptr) PostMessageW(notify_, message_, 0, 0);
}

// Each slot is reset to INVALID_SOCKET, so repeated calls from the worker, begin or the destructor
// are harmless.
void SignInSession::closeListeners() {
  for (SOCKET& listener : listeners_) {
    if (listener != INVALID_SOCKET) closesocket(listener);
    listener = INVALID_SOCKET;
  }
}
