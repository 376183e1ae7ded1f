// Times one mail over plain SMTP and over STARTTLS with AUTH, and an attempt
// that ends right after the TLS handshake (at the certificate check of a
// self-signed server), each the median of N runs. Not a test; run by hand:
//   secure_mail_timing HOST PLAIN_PORT STARTTLS_PORT SELFSIGNED_TLS_PORT USER PASSWORD [N]
#include "QorSecureSmtpSocket.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double nowMs() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Milliseconds from construction to the end of QUIT; code gets what was thrown.
double attempt(const char* host, int port, int security, const char* user, const char* password,
               int& code) {
  double start = nowMs();
  code = 0;
  {
    QorSecureSmtpSocket client(host, port);
    client.setMailer("Zendrik ver.1.03");
    client.setSecurity(security);
    client.setCredentials(user, password);
    client.setTimeout(30000);
    client.open();
    client.setTimeout(30000);
    try {
      client.sendMail("", "sender@example.com", "receiver@example.org", "timing",
                      "A short body of a few words.\r\nSecond line.", "", "");
    } catch (int thrown) {
      code = thrown;
    }
    client.setTimeout(1000);
    client.quit();
  }
  return nowMs() - start;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s HOST PLAIN STARTTLS SELFSIGNED USER PASSWORD [N]\n", argv[0]);
    return 2;
  }
  const char* host = argv[1];
  int runs = argc > 7 ? std::atoi(argv[7]) : 20;
  const struct {
    const char* name;
    int port;
    int security;
    const char* user;
    int expected;
  } kinds[] = {
      {"plain mail", std::atoi(argv[2]), QorSecureSmtpSocket::SECURITY_NONE, "", 0},
      {"STARTTLS+AUTH mail", std::atoi(argv[3]), QorSecureSmtpSocket::SECURITY_STARTTLS, argv[5],
       0},
      {"connect+TLS handshake+certificate check (self-signed, ends with 17)", std::atoi(argv[4]),
       QorSecureSmtpSocket::SECURITY_TLS, "", 17},
  };
  for (const auto& kind : kinds) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      int code = 0;
      double ms = attempt(host, kind.port, kind.security, kind.user, argv[6], code);
      if (code != kind.expected) {
        std::printf("%s: unexpected code %d\n", kind.name, code);
        return 1;
      }
      times.push_back(ms);
    }
    std::printf("%-70s median %8.2f ms  (min %.2f, max %.2f, n=%d)\n", kind.name, median(times),
                *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), runs);
  }
  return 0;
}
