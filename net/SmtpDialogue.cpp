#include "SmtpDialogue.h"

#include "SmtpReplyReader.h"

SmtpDialogue::SmtpDialogue(SmtpSocketChannel& socket) : socket(socket), channel(&socket) {}

void SmtpDialogue::useChannel(SmtpChannel& next)
{
    channel = &next;
}

void SmtpDialogue::expect(int expected, int code)
{
    socket.restart();
    if (readReply() != expected)
        throw int(code);
}

void SmtpDialogue::command(const std::string& line, int expected, int code)
{
    socket.restart();
    sendLine(line, code);
    if (readReply() != expected)
        throw int(code);
}

void SmtpDialogue::beginLines()
{
    socket.restart();
}

void SmtpDialogue::sendLine(const std::string& line, int code)
{
    if (!channel->send(reinterpret_cast<const unsigned char*>(line.data()),
                       static_cast<int>(line.size())))
        throw int(code);
}

int SmtpDialogue::readReply()
{
    SmtpReplyReader reader(*channel);
    return reader.read();
}
