// Texts with dates for DateText_fuzz to start from: random bytes seldom
// spell a format with an offset such as 営業日.
//   DateText_seeds <folder>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: DateText_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  // Plain literals are in the build's own charset, as DateText's words are;
  // the escapes are Shift_JIS (ボ, マ, ＋, １, 日).
  const std::string seeds[] = {
      "{yyyy年m月d日（aaa）} {hh:nn}",
      "{ggge年mm月dd日 aaaa},{gggee}",
      "{yyyy/m/d,+1日}{m/d,-2週}{yy.m,+13月}{yyyy,-1年}",
      "{m/d,+1営業日}{m/d,-0営業日}{m/d,+999営業日}",
      u8"C:\\報告\\{yyyymm}.xlsx",
      "{{yyyy}} {team} {会議室} {} {yyyy {m{d}",
      "{m/d，＋１日}{m/d, －1週 }",
      "\x83\x7b{m/d}\x83\x7d {m/d,\x81\x7b\x82\x50\x93\xfa} {\x83\x7b}",
  };
  int k = 0;
  for (const std::string& seed : seeds) {
    const std::string path = folder + "/text-" + std::to_string(k++);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(seed.data(), 1, seed.size(), out) != seed.size() ||
        std::fclose(out) != 0) {
      std::fprintf(stderr, "DateText_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
