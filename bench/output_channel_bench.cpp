// The output channel against a plain copy of the same bytes: a page's worth
// of stream (1 MiB) written as the writer writes it, in small pieces of 2 to
// 40 bytes with now and then a 16 KiB block of image data, through the
// channel to a spool job of the stand-in spooler. The baselines are the
// same bytes handed to WritePrinter in one call (what the sink itself
// costs) and a memcpy of them; starting and ending the spool job is not
// timed. Compare the time per iteration; the counter bytes_per_second is the
// throughput.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "output/output_channel.h"
#include "temp_machine.h"
#include "testing/test_printer.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

using namespace vorlgfx;

constexpr std::size_t kStreamBytes = 1 << 20;

// The piece sizes of the stream, fixed so that every run writes the same.
std::vector<std::size_t> Pieces() {
  std::vector<std::size_t> sizes;
  std::size_t total = 0, k = 0;
  while (total < kStreamBytes) {
    std::size_t n = (k % 97 == 96) ? 16384 : 2 + (k * 7) % 39;
    n = std::min(n, kStreamBytes - total);
    sizes.push_back(n);
    total += n;
    ++k;
  }
  return sizes;
}

// A machine with one printer and a spool job open on it for each run.
class Spooler {
 public:
  Spooler() { vorlgfx::testing::AddTestPrinter(printer_); }
  HANDLE StartJob() {
    HANDLE h = nullptr;
    OpenPrinterW(printer_.data(), &h, nullptr);
    std::u16string doc = u"bench", raw = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, raw.data()};
    StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
    return h;
  }
  static void EndJob(HANDLE h) {
    EndDocPrinter(h);
    ClosePrinter(h);
  }

 private:
  vplat::testing::TempMachine machine_;
  std::u16string printer_ = u"Bench Printer";
};

void BM_ChannelToSpooler(benchmark::State& state) {
  Spooler spooler;
  const auto pieces = Pieces();
  std::vector<std::uint8_t> bytes(kStreamBytes, 0x5A);
  for (auto _ : state) {
    state.PauseTiming();
    HANDLE job = spooler.StartJob();
    state.ResumeTiming();
    OutputChannel* c = CreateChannel(nullptr);
    bool ok = OpenChannelOnSpooler(c, job) == 0;
    std::size_t at = 0;
    for (std::size_t n : pieces) {
      ok = WriteChannel(c, n, bytes.data() + at) >= 0 && ok;
      at += n;
    }
    ok = CloseChannelSpooler(c) == 0 && ok;
    if (!ok) state.SkipWithError("the channel failed");
    DestroyChannel(c);
    state.PauseTiming();
    Spooler::EndJob(job);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
}
BENCHMARK(BM_ChannelToSpooler)->Unit(benchmark::kMillisecond);

void BM_WritePrinterWhole(benchmark::State& state) {
  Spooler spooler;
  std::vector<std::uint8_t> bytes(kStreamBytes, 0x5A);
  for (auto _ : state) {
    state.PauseTiming();
    HANDLE job = spooler.StartJob();
    state.ResumeTiming();
    DWORD written = 0;
    WritePrinter(job, bytes.data(), static_cast<DWORD>(bytes.size()), &written);
    state.PauseTiming();
    Spooler::EndJob(job);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
}
BENCHMARK(BM_WritePrinterWhole)->Unit(benchmark::kMillisecond);

void BM_PlainCopy(benchmark::State& state) {
  const auto pieces = Pieces();
  std::vector<std::uint8_t> bytes(kStreamBytes, 0x5A), out(kStreamBytes);
  for (auto _ : state) {
    std::size_t at = 0;
    for (std::size_t n : pieces) {
      std::memcpy(out.data() + at, bytes.data() + at, n);
      at += n;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

}  // namespace
