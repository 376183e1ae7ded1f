/*
 * Tests QorSocket against a loopback ScriptedSmtpPeer. Failed opens are reported as thrown int
 * codes, and close can be repeated. Bytes travel both ways, the destructor ends a live connection,
 * and on Linux a refused connect leaves the number of open descriptors unchanged.
 */
#include "QorSocket.h"

#include "ScriptedSmtpPeer.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <dirent.h>
#endif

namespace {

const int FIRST_PORT = 25130;
const int LAST_PORT = 25139;
const int NO_LISTENER_PORT = 25199;

// Returns the int that open throws, or 0 when open succeeds; the socket is destroyed on either
// path.
int openCode(const char* host, int port) {
  QorSocket socket(host, port);
  try {
    socket.open();
  } catch (int code) {
    return code;
  }
  return 0;
}

TEST(QorSocketTest, OpenFailures) {
  EXPECT_EQ(openCode("no-such-host.invalid", 25), 2);
  EXPECT_EQ(openCode("127.0.0.1", NO_LISTENER_PORT), 4);
}

TEST(QorSocketTest, CloseWithoutOpenIsHarmless) {
  QorSocket socket("127.0.0.1", 25);
  socket.close();
  socket.close();
}

TEST(QorSocketTest, SendsAndReceivesRawBytes) {
  ScriptedSmtpPeer peer({{"hello"}}, FIRST_PORT, LAST_PORT);
  {
    QorSocket socket("127.0.0.1", peer.getPort());
    socket.open();
    unsigned char buffer[16];
    int got = 0;
    // recv may deliver the five bytes in several pieces, so reading repeats until all have
    // arrived.
    while (got < 5) {
      int n = socket.recvMsg(buffer + got, sizeof buffer - got, 0);
      ASSERT_GT(n, 0);
      got += n;
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "hello");
    // An empty string sends nothing and returns 0, so the peer records only the six bytes sent
    // after it.
    EXPECT_EQ(socket.sendStr(""), 0);
    EXPECT_EQ(socket.sendStr("abc"), 3);
    const unsigned char raw[] = {0, 1, 2};
    EXPECT_EQ(socket.sendMsg(raw, 3, 0), 3);
  }
  // The length 6 keeps the embedded NUL; received() joins the peer thread, which reads until the
  // closed socket ends the connection.
  EXPECT_EQ(peer.received(), std::string("abc\0\1\2", 6));
}

// Another object keeps the network stack alive, so only the destructor's
// own close can end the connection.
TEST(QorSocketTest, DestructorClosesAnOpenConnection) {
  QorSocket keepsStackAlive("127.0.0.1", 25);
  ScriptedSmtpPeer peer({}, FIRST_PORT, LAST_PORT);
  {
    QorSocket socket("127.0.0.1", peer.getPort());
    socket.open();
  }
  EXPECT_TRUE(peer.sawClientClose());
}

#if defined(__linux__)
int openDescriptors() {
  int count = 0;
  // The listing also counts ".", ".." and opendir's own descriptor, but both calls count them
  // alike, so they cancel out in a comparison.
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

TEST(QorSocketTest, FailedConnectLeavesNoDescriptor) {
  int before = openDescriptors();
  EXPECT_EQ(openCode("127.0.0.1", NO_LISTENER_PORT), 4);
  // An equal count shows the descriptor created for the refused connect was released.
  EXPECT_EQ(openDescriptors(), before);
}
#endif

}  // namespace
