#pragma once
#include "SmtpByteSource.h"

// Reads one SMTP reply, single- or multi-line, and returns its code.
// Returns 0 when the peer sends nothing more before the reply is complete,
// or when a later line carries another code than the first; a first code
// outside 100-999 is returned as it is.
class BRANNET_API SmtpReplyReader {
public:
    enum { BUFFER_SIZE = 2048 };

    explicit SmtpReplyReader(SmtpByteSource& source);
    SmtpReplyReader(const SmtpReplyReader&) = delete;
    SmtpReplyReader& operator=(const SmtpReplyReader&) = delete;

    int read();

private:
    bool receiveAfresh();
    bool receiveLineHead(int& line);
    static int parseCode(const unsigned char* begin, const unsigned char* end);

    SmtpByteSource& source;
    int end;
    unsigned char buffer[BUFFER_SIZE];
};
