/*
 * Drives one SMTP transaction over whichever channel is current, restarting the socket's time-out
 * before each command, group of lines or file chunk. Every reply code read is copied to the
 * tracked location. A failing step throws its own code unless the socket or the channel reports a
 * failure code, which wins. useChannel moves sending and receiving to a secure layer, while
 * time-outs and the socket's failure code still come from the socket.
 */
#include "SmtpDialogue.h"

#include "Base64Lines.h"
#include "QorSocket.h"
#include "SmtpAddressList.h"
#include "SmtpAttachment.h"
#include "SmtpMessage.h"
#include "SmtpReplyReader.h"
#include "SmtpSizeLimit.h"

#include <cstring>

namespace {

// Only a hand-edited save file can put one there, but on the wire it would
// start a new command or header line.
bool hasLineBreak(const char* text) {
  return text != nullptr && std::strpbrk(text, "\r\n") != nullptr;
}

}  // namespace

// channel starts as the socket itself, so the greeting and EHLO go over the plain connection until
// useChannel replaces it.
SmtpDialogue::SmtpDialogue(SmtpSocketChannel& socket) : socket(socket), channel(&socket) {}

void SmtpDialogue::useChannel(SmtpChannel& next) { channel = &next; }

void SmtpDialogue::track(int32_t* reply, bool* sent, int32_t* fault, void (*callback)(void*),
                         void* context) {
  lastReply = reply;
  endSent = sent;
  wire = fault;
  beforeEnd = callback;
  beforeEndContext = context;
  // Resetting here means a failure before any reply reads as reply 0, end not sent and wire
  // intact.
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
  // Unlike command, any reply code is left to the caller to judge.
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

void SmtpDialogue::checkSize(const SmtpMessage& message, const std::vector<std::string>& lines) {
  if (message.fileCount() == 0) return;
  const uint64_t limit = SmtpSizeLimit::fromEhlo(lines);
  // A limit of 0 skips the comparison.
  if (limit > 0 && message.size() > limit) throw int(QorSocket::ERR_TOO_LARGE);
}

void SmtpDialogue::deliver(SmtpMessage& message, const char* fromAddress, const char* to,
                           const char* cc, const char* bcc) {
  const int ERR_MESSAGE = QorSocket::ERR_MESSAGE;

  command("MAIL FROM:<" + std::string(fromAddress) + ">\r\n", 250, QorSocket::ERR_MAIL_FROM);

  std::vector<std::string> addresses;
  for (const char* recipients : {to, cc, bcc}) {
    // A CR or LF in cc or bcc is found only after the RCPT TO lines of the fields before it have
    // gone out.
    if (hasLineBreak(recipients)) throw int(QorSocket::ERR_RCPT_TO);
    SmtpAddressList::split(recipients, addresses);
    for (const std::string& address : addresses)
      command("RCPT TO:<" + address + ">\r\n", 250, QorSocket::ERR_RCPT_TO);
  }

  command("DATA\r\n", 354, QorSocket::ERR_DATA);

  // Header and text share one time-out: a peer that reads slowly cannot
  // stretch the message line by line.
  beginLines();
  for (const std::string& line : message.textLines()) sendLine(line, ERR_MESSAGE);
  if (message.fileCount() > 0) sendFiles(message);

  if (beforeEnd) beforeEnd(beforeEndContext);
  socket.restart();
  sendLine("\r\n.\r\n", ERR_MESSAGE);
  // Set once the dot is out but before its reply, so a caller can tell an unanswered end of data
  // from an unsent message.
  if (endSent) *endSent = true;
  if (readReply() != 250) fail(ERR_MESSAGE);
}

void SmtpDialogue::sendFiles(SmtpMessage& message) {
  // 1024 lines a chunk: one send (and under TLS a few records) per 78 KB
  // instead of one per line, and the buffers stay this size for any file.
  const size_t PIECE = 1024 * Base64Lines::LINE_BYTES;
  std::vector<unsigned char> piece(PIECE);
  std::string chunk;
  // A file's last piece stays in chunk while the next file's head and first piece are added, hence
  // room for two pieces' lines plus 1024 bytes.
  chunk.reserve(2 * Base64Lines::encodedSize(PIECE) + 1024);
  for (int i = 0; i < message.fileCount(); ++i) {
    SmtpAttachment& file = message.file(i);
    const uint64_t expected = message.fileSize(i);
    uint64_t total = 0;
    chunk += message.fileHead(i);
    for (bool end = false; !end;) {
      // Whole pieces only, so that every line but the file's last is whole.
      size_t filled = 0;
      while (filled < PIECE) {
        const int wanted = static_cast<int>(PIECE - filled);
        const int count = file.read(piece.data() + filled, wanted);
        // A negative count, or more than was asked for, means the file cannot be read as promised.
        if (count < 0 || count > wanted) throw int(QorSocket::ERR_ATTACHMENT);
        if (count == 0) {
          end = true;
          break;
        }
        filled += static_cast<size_t>(count);
      }
      total += filled;
      // The bytes read must match the size the message was built with: too many fail as soon as
      // they show, too few at the file's end.
      if (total > expected || (end && total != expected)) throw int(QorSocket::ERR_ATTACHMENT);
      Base64Lines::append(piece.data(), filled, chunk);
      // The last piece goes with what follows it.
      if (!end) sendChunk(chunk);
    }
  }
  // The closing goes out in one send with the last file's final piece.
  chunk += message.closing();
  sendChunk(chunk);
}

void SmtpDialogue::sendChunk(std::string& chunk) {
  socket.restart();
  sendLine(chunk, QorSocket::ERR_MESSAGE);
  chunk.clear();
}
