#pragma once

#include <string>

// Whether a failed attempt is worth another: from the thrown code, the last
// reply of the dialogue and how far it got.
class FailureClass {
 public:
  enum Kind {
    Passing,  // the network, a silent server or a 4xx: try again later
    Lasting,  // a 5xx, the certificate, no STARTTLS, a refused login
    Unknown,  // the end of the message went out and no reply came
  };

  // What a step is told and logged as (in place of its code's reason) when
  // the connection went before its reply.
  static constexpr const char* ConnectionLost = "サーバーとの接続が切れました";

  // code: the code thrown by the socket library (or the sign-in's);
  // lastReply: the code of the latest reply read (0: none came);
  // tlsUp: TLS had been set up when it failed;
  // wire: how the failing step failed on the wire (a QorSocket::WIRE_ value).
  static Kind classify(int code, int lastReply, bool endSent, bool tlsUp, int wire);

  // What the user is told: a temporary refusal, a lost connection and a
  // server that never answered in their own words, anything else as logged.
  static std::string toldReason(int code, int lastReply, bool endSent, int wire,
                                const char* logged);
};
