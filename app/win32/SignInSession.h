#pragma once

#include "platform/CancelFlag.h"
#include "signin/OAuthEndpoints.h"

#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <string>

class RandomSource;
class TokenClient;

// One sign-in with the provider's page: listens on the loopback (127.0.0.1
// on a port the system picks, [::1] on the same port where there is one)
// for the browser's redirect, on its own thread; takes the code whose state
// matches, redeems it at the token endpoint on that thread too, and posts
// `message` to the window once it has ended, however it ended. Requests
// with another path, a wrong or missing state are answered and otherwise
// ignored. The window's thread never waits on the network.
class SignInSession {
 public:
  enum State { Idle, Waiting, SignedIn, Failed, Cancelled, TimedOut };

  static constexpr DWORD DefaultTimeout = 10 * 60 * 1000;

  SignInSession(TokenClient& client, RandomSource& random);
  // Cancels a sign-in still waiting and waits for its thread.
  ~SignInSession();
  SignInSession(const SignInSession&) = delete;
  SignInSession& operator=(const SignInSession&) = delete;

  // Starts listening and returns the address to open in the browser; ""
  // when no listener or no random secret could be had (nothing started).
  std::string begin(const OAuthEndpoints& endpoints, HWND notify, UINT message,
                    DWORD timeoutMilliseconds = DefaultTimeout);
  // Ends a waiting sign-in (the message is still posted), a code's
  // redemption included; nothing otherwise.
  void cancel();
  // Waits for the thread after its message; the state is final then.
  void finish();

  State state() const { return static_cast<State>(InterlockedCompareExchange(&state_, 0, 0)); }
  int port() const { return port_; }

  // SignedIn: what the token endpoint gave. Failed: a code of
  // OAuthTokenSource (17, 20, 21) and the provider's error word.
  const std::string& refreshToken() const { return refreshToken_; }
  const std::string& accessToken() const { return accessToken_; }
  long expiresIn() const { return expiresIn_; }
  const std::string& account() const { return account_; }
  int failureCode() const { return failureCode_; }
  const std::string& error() const { return error_; }
  // Wipes the tokens (after they were stored, or on サインアウト).
  void forgetTokens();

 private:
  static DWORD WINAPI threadMain(void* self);
  void run();
  bool serve(SOCKET connection, std::string& code);
  void redeem(const std::string& code);
  void end(State state);
  void closeListeners();

  TokenClient& client_;
  RandomSource& random_;
  OAuthEndpoints endpoints_;
  std::string verifier_;
  std::string expectedState_;
  HWND notify_ = nullptr;
  UINT message_ = 0;
  DWORD deadline_ = 0;
  HANDLE thread_ = nullptr;
  SOCKET listeners_[2] = {INVALID_SOCKET, INVALID_SOCKET};
  int port_ = 0;
  mutable volatile LONG state_ = Idle;
  // One per sign-in: a flag stays raised once raised.
  std::unique_ptr<CancelFlag> cancel_;

  std::string refreshToken_;
  std::string accessToken_;
  long expiresIn_ = 0;
  std::string account_;
  int failureCode_ = 0;
  std::string error_;
};
