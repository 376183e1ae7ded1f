#include "QorSmtpSocket.h"

#include "SmtpLineBreaker.h"
#include "SmtpReplyReader.h"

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

// The reply reader's bytes come from the connection's virtual recvMsg.
class ConnectionSource : public SmtpByteSource {
public:
    explicit ConnectionSource(const QorSocket& connection) : connection(connection) {}
    int receive(unsigned char* buffer, int size) override
    {
        return connection.recvMsg(buffer, size, 0);
    }

private:
    const QorSocket& connection;
};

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

    if (recvMsgCom() != 220)
        throw int(ERR_GREETING);

    const char* at = std::strchr(fromAddress, '@');
    sendStr(("EHLO " + std::string(at != nullptr ? at + 1 : fromAddress) + "\r\n").c_str());
    if (recvMsgCom() != 250)
        throw int(ERR_EHLO);

    sendStr(("MAIL FROM:<" + std::string(fromAddress) + ">\r\n").c_str());
    if (recvMsgCom() != 250)
        throw int(ERR_MAIL_FROM);

    for (const char* recipient : {to, cc}) {
        if (!given(recipient))
            continue;
        sendStr(("RCPT TO:<" + std::string(recipient) + ">\r\n").c_str());
        if (recvMsgCom() != 250)
            throw int(ERR_RCPT_TO);
    }

    sendStr("DATA\r\n");
    if (recvMsgCom() != 354)
        throw int(ERR_DATA);

    if (given(mailer))
        sendStr(("X-Mailer: " + std::string(mailer) + "\r\n").c_str());
    if (given(fromName))
        sendStr(("From: " + std::string(fromName) + " <" + fromAddress + ">\r\n").c_str());
    else
        sendStr(("From: <" + std::string(fromAddress) + ">\r\n").c_str());
    if (given(to))
        sendStr(("To: " + std::string(to) + "\r\n").c_str());
    if (given(cc))
        sendStr(("Cc: " + std::string(cc) + "\r\n").c_str());
    if (given(subject))
        sendStr(("Subject: " + std::string(subject) + "\r\n").c_str());
    sendStr("MIME-Version: 1.0\r\n");
    sendStr("Content-Type: text/plain; charset=iso-2022-jp\r\n");
    sendStr("\r\n");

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
            sendStr(line.c_str());
        if (lf == std::string::npos)
            break;
        start = lf + 1;
    }

    sendStr("\r\n.\r\n");
    if (recvMsgCom() != 250)
        throw int(ERR_MESSAGE);
}

void QorSmtpSocket::quit()
{
    sendStr("QUIT\r\n");
    recvMsgCom();
}

int QorSmtpSocket::recvMsgCom()
{
    ConnectionSource source(*this);
    SmtpReplyReader reader(source);
    return reader.read();
}
