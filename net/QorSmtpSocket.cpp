#include "QorSmtpSocket.h"

#include "MailStamp.h"
#include "SmtpDialogue.h"
#include "SmtpLineBreaker.h"
#include "SmtpReplyReader.h"
#include "SmtpSocketChannel.h"

#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <winsock2.h>
#else
#  include <sys/socket.h>
#  include <sys/time.h>
#endif

namespace {

bool given(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

char* copyText(const char* text)
{
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Only a hand-edited save file can put one there, but on the wire it would
// start a new command or header line.
bool hasLineBreak(const char* text)
{
    return text != nullptr && std::strpbrk(text, "\r\n") != nullptr;
}

// Header text on one line: CR and LF become a space.
std::string oneLine(const char* text)
{
    std::string line(text);
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

}  // namespace
QorSmtpSocket::QorSmtpSocket(const char* host, int port)
    : QorSocket(host, port), timeout(0), mailer(nullptr)
{
    setTimeout(10000);
}

QorSmtpSocket::~QorSmtpSocket()
{
    delete[] mailer;
}

void QorSmtpSocket::setTimeout(int milliseconds)
{
    timeout = milliseconds;
    if (socketHandle == NOT_OPENED)
        return;
#if defined(_WIN32)
    DWORD value = static_cast<DWORD>(milliseconds);
    setsockopt(socketHandle, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
    setsockopt(socketHandle, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
#else
    timeval value;
    value.tv_sec = milliseconds / 1000;
    value.tv_usec = (milliseconds % 1000) * 1000;
    setsockopt(socketHandle, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
    setsockopt(socketHandle, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
#endif
}

int QorSmtpSocket::getTimeout() const
{
    return timeout;
}

void QorSmtpSocket::setMailer(const char* text)
{
    delete[] mailer;
    mailer = text != nullptr ? copyText(text) : nullptr;
}

const char* QorSmtpSocket::getMailer() const
{
    return mailer;
}

void QorSmtpSocket::sendMail(const char* fromName, const char* fromAddress, const char* to,
                             const char* subject, const char* body, const char* cc,
                             const char* /*reserved*/)
{
    // Working copy of the body, released on every way out.
    std::string text(body);

    SmtpSocketChannel socket(*this, socketHandle, timeout);
    SmtpDialogue dialogue(socket);
    dialogue.expect(220, ERR_GREETING);

    // The sender address also names the EHLO domain: refuse it before
    // anything of it is sent.
    if (hasLineBreak(fromAddress))
        throw int(ERR_MAIL_FROM);
    const char* at = std::strchr(fromAddress, '@');
    dialogue.command("EHLO " + std::string(at != nullptr ? at + 1 : fromAddress) + "\r\n", 250,
                     ERR_EHLO);

    dialogue.command("MAIL FROM:<" + std::string(fromAddress) + ">\r\n", 250, ERR_MAIL_FROM);

    for (const char* recipient : {to, cc}) {
        if (!given(recipient))
            continue;
        if (hasLineBreak(recipient))
            throw int(ERR_RCPT_TO);
        dialogue.command("RCPT TO:<" + std::string(recipient) + ">\r\n", 250, ERR_RCPT_TO);
    }

    dialogue.command("DATA\r\n", 354, ERR_DATA);

    // Header and body share one time-out: a peer that reads slowly cannot
    // stretch the message line by line.
    dialogue.beginLines();
    if (given(mailer))
        dialogue.sendLine("X-Mailer: " + oneLine(mailer) + "\r\n", ERR_MESSAGE);
    if (given(fromName))
        dialogue.sendLine("From: " + oneLine(fromName) + " <" + fromAddress + ">\r\n", ERR_MESSAGE);
    else
        dialogue.sendLine("From: <" + std::string(fromAddress) + ">\r\n", ERR_MESSAGE);
    if (given(to))
        dialogue.sendLine("To: " + oneLine(to) + "\r\n", ERR_MESSAGE);
    if (given(cc))
        dialogue.sendLine("Cc: " + oneLine(cc) + "\r\n", ERR_MESSAGE);
    if (given(subject))
        dialogue.sendLine("Subject: " + oneLine(subject) + "\r\n", ERR_MESSAGE);
    dialogue.sendLine("Date: " + MailStamp::date() + "\r\n", ERR_MESSAGE);
    dialogue.sendLine("Message-ID: " + MailStamp::messageId(fromAddress) + "\r\n", ERR_MESSAGE);
    dialogue.sendLine("MIME-Version: 1.0\r\n", ERR_MESSAGE);
    dialogue.sendLine("Content-Type: text/plain; charset=iso-2022-jp\r\n", ERR_MESSAGE);
    dialogue.sendLine("\r\n", ERR_MESSAGE);

    std::vector<std::string> wireLines;
    size_t start = 0;
    for (;;) {
        size_t lf = text.find('\n', start);
        size_t stop = lf == std::string::npos ? text.size() : lf;
        size_t length = stop - start;
        if (lf != std::string::npos && length > 0 && text[stop - 1] == '\r')
            --length;
        wireLines.clear();
        SmtpLineBreaker::breakLine(text.data() + start, length, wireLines);
        for (const std::string& line : wireLines)
            dialogue.sendLine(line, ERR_MESSAGE);
        if (lf == std::string::npos)
            break;
        start = lf + 1;
    }

    dialogue.command("\r\n.\r\n", 250, ERR_MESSAGE);
}

void QorSmtpSocket::quit()
{
    SmtpSocketChannel socket(*this, socketHandle, timeout);
    SmtpDialogue dialogue(socket);
    try {
        dialogue.sendLine("QUIT\r\n", 0);
    } catch (int) {
        // A server that has gone needs no QUIT; the reply read below ends at once.
    }
    dialogue.readReply();
}

void QorSmtpSocket::open()
{
    openWithin(timeout);
}

int QorSmtpSocket::recvMsgCom()
{
    SmtpSocketChannel socket(*this, socketHandle, timeout);
    SmtpReplyReader reader(socket);
    return reader.read();
}
