#include "SmtpDialogue.h"

#include "MailStamp.h"
#include "QorSocket.h"
#include "SmtpLineBreaker.h"
#include "SmtpReplyReader.h"

#include <cstring>

namespace {

bool given(const char* text) { return text != nullptr && text[0] != '\0'; }

// Only a hand-edited save file can put one there, but on the wire it would
// start a new command or header line.
bool hasLineBreak(const char* text) {
  return text != nullptr && std::strpbrk(text, "\r\n") != nullptr;
}

// Header text on one line: CR and LF become a space.
std::string oneLine(const char* text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

}  // namespace

SmtpDialogue::SmtpDialogue(SmtpSocketChannel& socket) : socket(socket), channel(&socket) {}

void SmtpDialogue::useChannel(SmtpChannel& next) { channel = &next; }

void SmtpDialogue::track(int32_t* reply, bool* sent, int32_t* fault, void (*callback)(void*),
                         void* context) {
  lastReply = reply;
  endSent = sent;
  wire = fault;
  beforeEnd = callback;
  beforeEndContext = context;
  if (lastReply) *lastReply = 0;
  if (endSent) *endSent = false;
  if (wire) *wire = QorSocket::WIRE_INTACT;
}

void SmtpDialogue::noteWire(const SmtpChannel& failed) const {
  const int fault = failed.wireFault();
  if (fault == QorSocket::WIRE_INTACT) return;
  if (lastReply) *lastReply = 0;
  if (wire) *wire = fault;
}

void SmtpDialogue::fail(int code) const {
  noteWire(*channel);
  // A cut-short wait below a secure layer still reads as cut short.
  int broken = socket.failureCode();
  if (broken == 0) broken = channel->failureCode();
  throw int(broken != 0 ? broken : code);
}

void SmtpDialogue::expect(int expected, int code) {
  socket.restart();
  if (readReply() != expected) fail(code);
}

void SmtpDialogue::command(const std::string& line, int expected, int code) {
  socket.restart();
  sendLine(line, code);
  if (readReply() != expected) fail(code);
}

int SmtpDialogue::commandLines(const std::string& line, int code, std::vector<std::string>& lines) {
  socket.restart();
  sendLine(line, code);
  SmtpReplyReader reader(*channel);
  const int reply = reader.readLines(lines);
  if (lastReply) *lastReply = reply;
  return reply;
}

void SmtpDialogue::beginLines() { socket.restart(); }

void SmtpDialogue::sendLine(const std::string& line, int code) {
  if (!channel->send(reinterpret_cast<const unsigned char*>(line.data()),
                     static_cast<int>(line.size())))
    fail(code);
}

int SmtpDialogue::readReply() {
  SmtpReplyReader reader(*channel);
  const int code = reader.read();
  if (lastReply) *lastReply = code;
  return code;
}

void SmtpDialogue::ehlo(const char* fromAddress, std::vector<std::string>& lines) {
  if (hasLineBreak(fromAddress)) throw int(QorSocket::ERR_MAIL_FROM);
  const char* at = std::strchr(fromAddress, '@');
  lines.clear();
  if (commandLines("EHLO " + std::string(at != nullptr ? at + 1 : fromAddress) + "\r\n",
                   QorSocket::ERR_EHLO, lines) != 250)
    fail(QorSocket::ERR_EHLO);
}

void SmtpDialogue::deliver(const char* mailer, const char* fromName, const char* fromAddress,
                           const char* to, const char* subject, const char* body, const char* cc) {
  const int ERR_MESSAGE = QorSocket::ERR_MESSAGE;
  // Working copy of the body, released on every way out.
  std::string text(body);

  command("MAIL FROM:<" + std::string(fromAddress) + ">\r\n", 250, QorSocket::ERR_MAIL_FROM);

  for (const char* recipient : {to, cc}) {
    if (!given(recipient)) continue;
    if (hasLineBreak(recipient)) throw int(QorSocket::ERR_RCPT_TO);
    command("RCPT TO:<" + std::string(recipient) + ">\r\n", 250, QorSocket::ERR_RCPT_TO);
  }

  command("DATA\r\n", 354, QorSocket::ERR_DATA);

  // Header and body share one time-out: a peer that reads slowly cannot
  // stretch the message line by line.
  beginLines();
  if (given(mailer)) sendLine("X-Mailer: " + oneLine(mailer) + "\r\n", ERR_MESSAGE);
  if (given(fromName))
    sendLine("From: " + oneLine(fromName) + " <" + fromAddress + ">\r\n", ERR_MESSAGE);
  else
    sendLine("From: <" + std::string(fromAddress) + ">\r\n", ERR_MESSAGE);
  if (given(to)) sendLine("To: " + oneLine(to) + "\r\n", ERR_MESSAGE);
  if (given(cc)) sendLine("Cc: " + oneLine(cc) + "\r\n", ERR_MESSAGE);
  if (given(subject)) sendLine("Subject: " + oneLine(subject) + "\r\n", ERR_MESSAGE);
  sendLine("Date: " + MailStamp::date() + "\r\n", ERR_MESSAGE);
  sendLine("Message-ID: " + MailStamp::messageId(fromAddress) + "\r\n", ERR_MESSAGE);
  sendLine("MIME-Version: 1.0\r\n", ERR_MESSAGE);
  sendLine("Content-Type: text/plain; charset=iso-2022-jp\r\n", ERR_MESSAGE);
  sendLine("\r\n", ERR_MESSAGE);

  std::vector<std::string> wireLines;
  size_t start = 0;
  for (;;) {
    size_t lf = text.find('\n', start);
    size_t stop = lf == std::string::npos ? text.size() : lf;
    size_t length = stop - start;
    if (lf != std::string::npos && length > 0 && text[stop - 1] == '\r') --length;
    wireLines.clear();
    SmtpLineBreaker::breakLine(text.data() + start, length, wireLines);
    for (const std::string& line : wireLines) sendLine(line, ERR_MESSAGE);
    if (lf == std::string::npos) break;
    start = lf + 1;
  }

  if (beforeEnd) beforeEnd(beforeEndContext);
  socket.restart();
  sendLine("\r\n.\r\n", ERR_MESSAGE);
  if (endSent) *endSent = true;
  if (readReply() != 250) fail(ERR_MESSAGE);
}
