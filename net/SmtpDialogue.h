#pragma once
#include "SmtpChannel.h"
#include "SmtpSocketChannel.h"

#include <string>

// The steps of an SMTP dialogue over a channel: each command and its reply
// is bounded by one time-out of the socket, each failure is thrown as the
// step's code.
class SmtpDialogue {
public:
    explicit SmtpDialogue(SmtpSocketChannel& socket);

    // Where later steps send and receive; the socket itself at first.
    void useChannel(SmtpChannel& channel);

    // Reads a reply (the greeting) and throws code unless it is `expected`.
    void expect(int expected, int code);
    // Sends line, then as expect.
    void command(const std::string& line, int expected, int code);
    // Starts a new time-out for lines sent without a reply between them.
    void beginLines();
    // Sends one line, or throws code when it does not go out whole.
    void sendLine(const std::string& line, int code);
    // The code of one reply read now, 0 when none came.
    int readReply();

private:
    SmtpSocketChannel& socket;
    SmtpChannel* channel;
};
