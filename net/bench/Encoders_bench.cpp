// qornkf_sjis2jis against glibc iconv and qorbase64_encode against OpenSSL's
// EVP_EncodeBlock, on the same 1 MB of Japanese mail text.
#include "brannet.h"

#include "MailText.h"

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Built once on first call as a function-local static, so generating the text stays out of every
// timed loop and all four benchmarks and sameResults see the same bytes.
const std::string& text() {
  static const std::string value = mailtext::make(1 << 20);
  return value;
}

void sjis2jisBrannet(benchmark::State& state) {
  const std::string& in = text();
  // 4 * n + 1 is the worst-case size brannet.h gives for qornkf_sjis2jis, so any mix of escapes
  // and line ends fits.
  std::vector<unsigned char> out(4 * in.size() + 1);
  for (auto _ : state) {
    qornkf_sjis2jis(reinterpret_cast<const unsigned char*>(in.c_str()), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput is counted in input bytes for every benchmark, so the pairs compare directly even
  // though their outputs differ in length.
  state.SetBytesProcessed(state.iterations() * in.size());
}

void sjis2jisIconv(benchmark::State& state) {
  const std::string& in = text();
  std::vector<char> out(4 * in.size() + 1);
  iconv_t cd = iconv_open("ISO-2022-JP", "SHIFT_JIS");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  for (auto _ : state) {
    // A call with null input resets the descriptor to its initial shift state, so every pass
    // starts in ASCII mode as the first one did.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    // The second call, with null input, writes the closing escape back to ASCII; a failure in
    // either call ends the benchmark with an error instead of timing a partial conversion.
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) {
      state.SkipWithError("iconv failed on the text");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * in.size());
}

void base64Brannet(benchmark::State& state) {
  const std::string& in = text();
  // 4 * ceil(n / 3) + 1 with integer rounding: for n = 1048576, (n + 2) / 3 = 349526, so the
  // buffer holds 1398105 bytes.
  std::vector<char> out(4 * ((in.size() + 2) / 3) + 1);
  for (auto _ : state) {
    qorbase64_encode(in.c_str(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * in.size());
}

void base64OpenSsl(benchmark::State& state) {
  const std::string& in = text();
  std::vector<unsigned char> out(4 * ((in.size() + 2) / 3) + 1);
  for (auto _ : state) {
    // EVP_EncodeBlock takes an explicit int length rather than reading to a NUL, and writes into a
    // buffer of the same size.
    EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(in.data()),
                    static_cast<int>(in.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * in.size());
}

// Both sides must produce the same bytes, or the race means nothing.
bool sameResults() {
  const std::string& in = text();
  std::vector<char> ours(4 * ((in.size() + 2) / 3) + 1);
  std::vector<unsigned char> theirs(ours.size());
  qorbase64_encode(in.c_str(), ours.data());
  EVP_EncodeBlock(theirs.data(), reinterpret_cast<const unsigned char*>(in.data()),
                  static_cast<int>(in.size()));
  // strcmp compares up to the NUL each encoder writes at the end of its output.
  return std::strcmp(ours.data(), reinterpret_cast<char*>(theirs.data())) == 0;
}

}  // namespace

BENCHMARK(sjis2jisBrannet)->Name("sjis2jis/qornkf_sjis2jis");
BENCHMARK(sjis2jisIconv)->Name("sjis2jis/iconv");
BENCHMARK(base64Brannet)->Name("base64/qorbase64_encode");
BENCHMARK(base64OpenSsl)->Name("base64/EVP_EncodeBlock");

int main(int argc, char** argv) {
  // Only the base64 pair is compared, and this happens before benchmark::Initialize, so a mismatch
  // exits with status 1 before anything is timed.
  if (!sameResults()) {
    std::fprintf(stderr, "qorbase64_encode and EVP_EncodeBlock disagree\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
