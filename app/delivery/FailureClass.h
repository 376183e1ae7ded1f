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

  // code: the code thrown by the socket library (or the sign-in's);
  // lastReply: the code of the latest reply read (0: none came);
  // tlsUp: TLS had been set up when it failed.
  static Kind classify(int code, int lastReply, bool endSent, bool tlsUp);

  // What the user is told: a temporary refusal and a server that never
  // answered in their own words, anything else as logged.
  static std::string toldReason(int code, int lastReply, bool endSent, const char* logged);
};
