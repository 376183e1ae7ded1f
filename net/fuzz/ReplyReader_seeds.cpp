// EHLO replies as servers send them, for ReplyReader_fuzz to start from:
// random bytes seldom spell a SIZE line behind a server's name.
//   ReplyReader_seeds <folder>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ReplyReader_seeds <folder>\n");
    return 2;
  }
  // The first byte: no receive sizes, the lines read (0x08).
  const std::string withLines = "\x08";
  const std::string seeds[] = {
      withLines +
          "250-mail.example.net\r\n250-PIPELINING\r\n250-SIZE 35882577\r\n"
          "250-STARTTLS\r\n250 AUTH PLAIN LOGIN\r\n",
      withLines + "250-smtp.example.jp Hello\r\n250 SIZE 0\r\n",
      withLines + "250-x\r\n250-size\t18446744073709551615 \r\n250 8BITMIME\r\n",
      withLines + "250-x\r\n250 SIZE 10240000\r\n250-again\r\n250 SIZE 99\r\n",
      // Receive sizes 3 and 7: the number cut across receives.
      std::string("\x0a\x03\x07", 3) + "250-a\r\n250 SIZE 52428800\r\n",
  };
  int index = 0;
  for (const std::string& seed : seeds) {
    const std::string path = std::string(argv[1]) + "/ehlo-" + std::to_string(index++);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(seed.data(), 1, seed.size(), out) != seed.size() ||
        std::fclose(out) != 0) {
      std::fprintf(stderr, "ReplyReader_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
