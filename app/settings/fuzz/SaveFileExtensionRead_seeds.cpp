// Sealed sections for SaveFileExtensionRead_fuzz to start from: random bytes
// never get past the seal, so without them only the header is tried.
//   SaveFileExtensionRead_seeds <folder>
#include "settings/SaveFileExtension.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: SaveFileExtensionRead_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];

  std::vector<SaveFileExtension> seeds(8);
  // Days off only.
  seeds[0].businessDays.saturday = false;
  seeds[0].businessDays.yearEnd = true;
  // Each list.
  seeds[1].businessDays.extraHolidays = {20270503, 20271231};
  seeds[1].businessDays.notHolidays = {20300101};
  seeds[1].businessDays.companyHolidays = {{20270810, 20270816}, {20271120, 20271120}};
  // Entries of a later program, a setting's and the program's.
  seeds[2].otherEntries = {9, 0, 4, 0, 3, 0, 0, 0, 'a', 'b', 'c', 10, 0, 0xFF, 0xFF, 0, 0, 0, 0};
  // All of it.
  seeds[3] = seeds[1];
  seeds[3].businessDays.sunday = false;
  seeds[3].otherEntries = seeds[2].otherEntries;
  // Odd dates.
  seeds[4].businessDays.extraHolidays = {0, -1, 20270230};
  seeds[4].businessDays.companyHolidays = {{20271231, 20270101}};
  // Two settings' files, one with a date in its name.
  seeds[5].attachments[0] = {"C:\\a.pdf"};
  seeds[5].attachments[19] = {"C:\\\xE5\xA0\xB1\\{yyyymm}.xlsx", "D:\\b.csv"};
  // Marks of two settings, beside files.
  seeds[6].attachments[3] = {"C:\\a.pdf"};
  seeds[6].marks.set({3, 20270105, 930, OccurrenceMarks::Skipped});
  seeds[6].marks.set({3, 20270106, 2359, OccurrenceMarks::SentEarly});
  seeds[6].marks.set({19, 20261231, 0, OccurrenceMarks::SentEarly});
  // The plan window's size beside the days off.
  seeds[7].businessDays.sunday = false;
  seeds[7].planWindow = {880, 540};

  for (size_t k = 0; k < seeds.size(); ++k) {
    const std::vector<uint8_t> bytes = seeds[k].encode();
    const std::string path = folder + "/extension-" + std::to_string(k);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
      std::fprintf(stderr, "SaveFileExtensionRead_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
