#pragma once
#include "SmtpChannel.h"
#include "SmtpSocketChannel.h"

#include <cstdint>
#include <string>
#include <vector>

class SmtpMessage;

// The steps of an SMTP dialogue over a channel: each command and its reply
// is bounded by one time-out of the socket, each failure is thrown as the
// step's code (or as the channel's own failure code when it broke).
class SmtpDialogue {
 public:
  explicit SmtpDialogue(SmtpSocketChannel& socket);

  // Where the dialogue records the code of every reply it reads, whether
  // the final dot went out and how a failed step failed on the wire (all
  // reset here), and what it calls just before that dot (null: nothing).
  void track(int32_t* lastReply, bool* endSent, int32_t* wire, void (*beforeEnd)(void*),
             void* context);

  // Where later steps send and receive; the socket itself at first.
  void useChannel(SmtpChannel& channel);

  // Reads a reply (the greeting) and throws code unless it is `expected`.
  void expect(int expected, int code);
  // Sends line, then as expect.
  void command(const std::string& line, int expected, int code);
  // Sends line and reads the reply with its lines; returns its code and
  // throws only when the line does not go out.
  int commandLines(const std::string& line, int code, std::vector<std::string>& lines);
  // Starts a new time-out for lines sent without a reply between them.
  void beginLines();
  // Sends one line, or throws code when it does not go out whole.
  void sendLine(const std::string& line, int code);
  // The code of one reply read now, 0 when none came.
  int readReply();
  // Throws code, or the channel's failure code when it broke; notes the
  // channel's wire fault first.
  [[noreturn]] void fail(int code) const;
  // Records how `failed` failed on the wire, if it did: this step then got
  // no reply, so the reply of the step before no longer counts.
  void noteWire(const SmtpChannel& failed) const;

  // EHLO with the domain of the sender address; its reply lines go to
  // lines. A sender address holding CR or LF fails as MAIL FROM would,
  // before anything of it is sent.
  void ehlo(const char* fromAddress, std::vector<std::string>& lines);
  // Throws ERR_TOO_LARGE when the message carries files and is larger
  // than the server's EHLO reply says it takes.
  static void checkSize(const SmtpMessage& message, const std::vector<std::string>& ehloLines);
  // MAIL FROM up to the end of data: one RCPT TO for every address of to,
  // cc and bcc, then the message. The header and the text share one
  // time-out; each chunk of a file's lines gets a time-out of its own, so a
  // large file on a slow line goes while a stalled peer still fails. A file
  // that cannot be read as its size said throws ERR_ATTACHMENT before the
  // end of data: the message is incomplete, and the connection must go.
  void deliver(SmtpMessage& message, const char* fromAddress, const char* to, const char* cc,
               const char* bcc);

 private:
  void sendFiles(SmtpMessage& message);
  // Sends the chunk within a time-out of its own and empties it.
  void sendChunk(std::string& chunk);

  SmtpSocketChannel& socket;
  SmtpChannel* channel;
  int32_t* lastReply = nullptr;
  bool* endSent = nullptr;
  int32_t* wire = nullptr;
  void (*beforeEnd)(void*) = nullptr;
  void* beforeEndContext = nullptr;
};
