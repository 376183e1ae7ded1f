// No copy of a password outlives an AUTH dialogue in freed memory: every
// block the client frees is scanned by a replaced operator delete.
#include "QorSecureSmtpSocket.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
// A replaced operator delete in the test program does not reach the DLL's
// frees on Windows; the native build runs this test.
TEST(SecretWipeTest, NativeOnly) { GTEST_SKIP() << "runs in the native build"; }
#else

#include "ScriptedSmtpPeer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Each block carries its size in front, so every form of delete can scan it.
const size_t HEADER = 16;

// Needles live in fixed arrays, so scan never allocates while it runs inside operator delete.
struct Needle {
  char text[128];
  size_t length;
};
Needle needles[4];
size_t needleCount = 0;
// Which needle was seen in a freed block, -1 while none.
volatile int found = -1;
// Thread-local, so only frees on the test's thread are scanned and the peer thread's frees of its
// own record are ignored.
thread_local bool scanning = false;

// Each needle found anywhere in the block sets found to its index, so a later match overwrites an
// earlier one; an empty needle, or one longer than the block, is skipped.
void scan(const unsigned char* block, size_t size) {
  for (size_t n = 0; n < needleCount; ++n) {
    const Needle& needle = needles[n];
    if (needle.length == 0 || needle.length > size) continue;
    if (memmem(block, size, needle.text, needle.length) != nullptr) found = static_cast<int>(n);
  }
}

// The size sits at the start of a 16-byte header, and the caller gets the bytes after it, keeping
// malloc's alignment up to 16.
void* allocate(size_t size) {
  unsigned char* raw = static_cast<unsigned char*>(std::malloc(size + HEADER));
  if (raw == nullptr) throw std::bad_alloc();
  std::memcpy(raw, &size, sizeof size);
  return raw + HEADER;
}

// The size is read back from the header, so unsized deletes scan the whole block, and the scan
// happens before free while the contents are intact.
void release(void* pointer) {
  if (pointer == nullptr) return;
  unsigned char* raw = static_cast<unsigned char*>(pointer) - HEADER;
  size_t size;
  std::memcpy(&size, raw, sizeof size);
  if (scanning) scan(static_cast<unsigned char*>(pointer), size);
  std::free(raw);
}

// The assert keeps at least one spare byte in text; needleCount grows to cover the highest index
// set.
void setNeedle(size_t index, const std::string& text) {
  ASSERT_LT(text.size(), sizeof needles[index].text);
  std::memcpy(needles[index].text, text.data(), text.size());
  needles[index].length = text.size();
  if (index >= needleCount) needleCount = index + 1;
}

}  // namespace

// Every new form goes through allocate, so every delete form finds the header that release
// expects.
void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
// The nothrow forms turn bad_alloc into a null return.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

typedef ScriptedSmtpPeer::Reply Reply;

const char USER[] = "zendrik-user@example.jp";
// Longer than any string kept inside its own object: copies go to the heap.
const char PASSWORD[] = "correct-horse-battery-staple-42";

// Standard base64 with '=' padding, for example a single final byte gives two characters plus
// "==".
std::string base64(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
  }
  return out;
}

class SecretWipeTest : public ::testing::Test {
 protected:
  // Needles cover the raw password, its LOGIN encoding, the encoded PLAIN string and the same
  // PLAIN string unencoded.
  void SetUp() override {
    setNeedle(0, PASSWORD);
    setNeedle(1, base64(PASSWORD));
    setNeedle(2, base64(std::string(1, '\0') + USER + '\0' + PASSWORD));
    setNeedle(3, std::string(1, '\0') + USER + '\0' + PASSWORD);
    found = -1;
  }
  // With no needles, any scan outside a test matches nothing.
  void TearDown() override { needleCount = 0; }

  // One dialogue with the peer, the client's frees scanned throughout.
  std::string converse(const std::vector<Reply>& replies) {
    ScriptedSmtpPeer peer(replies, 25170, 25179);
    EXPECT_NE(peer.getPort(), 0);
    // Scanning starts after the peer is built and stops before received() copies the peer's
    // record, which holds the secrets the client sent.
    scanning = true;
    {
      QorSecureSmtpSocket client("127.0.0.1", peer.getPort());
      client.setSecurity(QorSecureSmtpSocket::SECURITY_NONE);
      client.setCredentials(USER, PASSWORD);
      client.setTimeout(5000);
      client.open();
      try {
        client.sendMail("", "me@example.com", "you@example.org", "Hello", "body", "", "");
      } catch (int code) {
        // A failed sendMail is recorded, but quit and the scan still run.
        ADD_FAILURE() << "sendMail threw " << code;
      }
      client.setTimeout(1000);
      client.quit();
    }
    scanning = false;
    return peer.received();
  }
};

const Reply GREETING = {"220 mail.example.net ESMTP\r\n"};
const Reply OK = {"250 OK\r\n"};
const Reply GO_ON = {"354 go on\r\n"};
const Reply BYE = {"221 Bye\r\n"};
const Reply AUTH_OK = {"235 2.7.0 Authentication successful\r\n"};
// A 334 continuation, answered once with the user name and once with the password in LOGIN.
const Reply MORE = {"334 VXNlcm5hbWU6\r\n"};

TEST_F(SecretWipeTest, TheScannerSeesAFreedCopy) {
  scanning = true;
  // The password does not fit inside the string object, so the string's heap buffer holds it, and
  // freeing that buffer must match needle 0.
  delete new std::string(PASSWORD);
  scanning = false;
  EXPECT_EQ(found, 0);
}

TEST_F(SecretWipeTest, NoFreedBlockHoldsTheSecretsAfterPlainOrLogin) {
  const struct {
    const char* name;
    std::vector<Reply> replies;
    std::string sent;
  } cases[] = {
      {"PLAIN",
       {GREETING,
        {"250-mail.example.net\r\n250 AUTH PLAIN LOGIN\r\n"},
        AUTH_OK,
        OK,
        OK,
        GO_ON,
        OK,
        BYE},
       "AUTH PLAIN " + base64(std::string(1, '\0') + USER + '\0' + PASSWORD) + "\r\n"},
      {"LOGIN",
       {GREETING,
        {"250-mail.example.net\r\n250 AUTH LOGIN\r\n"},
        MORE,
        MORE,
        AUTH_OK,
        OK,
        OK,
        GO_ON,
        OK,
        BYE},
       "AUTH LOGIN\r\n" + base64(USER) + "\r\n" + base64(PASSWORD) + "\r\n"},
  };
  for (const auto& c : cases) {
    // Reset for each case, so a hit in PLAIN is not reported again under LOGIN.
    found = -1;
    const std::string received = converse(c.replies);
    // The secrets really went out, so they were really there to be left behind.
    EXPECT_NE(received.find(c.sent), std::string::npos) << c.name << "\n" << received;
    EXPECT_EQ(found, -1) << c.name << ": a freed block held needle " << found;
  }
}

}  // namespace

#endif
