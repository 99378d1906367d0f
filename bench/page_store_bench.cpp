// A 100-page job replayed in reverse order against the same job written
// once. Each page is a BeginPage, 20 KiB of stream in the writer's small
// pieces and an EndPage. The baseline writes the pages straight through
// the output channel to a spool job; the replay records them into the page
// store on its temporary file (registered, as a job does), then reads them
// back in 1024-byte chunks from the last to the first into the same
// channel, and deletes the store. Starting and ending the spool job is not
// timed. Report the replay's time per iteration as a ratio of the baseline's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "job/job_stream.h"
#include "output/output_channel.h"
#include "paths/transform_tracker.h"
#include "pdev/pdev.h"
#include "replay/page_replay.h"
#include "temp_machine.h"
#include "testing/test_printer.h"
#include "vplat/windows.h"
#include "xl/xl_ops.h"

namespace {

using namespace vorlgfx;

constexpr int kPages = 100;
constexpr std::size_t kPageBytes = 20 * 1024;

// The piece sizes of one page's body, fixed so every run writes the same.
std::vector<std::size_t> Pieces() {
  std::vector<std::size_t> sizes;
  std::size_t total = 0, k = 0;
  while (total < kPageBytes) {
    const std::size_t n = std::min<std::size_t>(2 + (k++ * 7) % 39, kPageBytes - total);
    sizes.push_back(n);
    total += n;
  }
  return sizes;
}

// A job's PDEV with its channel on a spool job of a printer of its own.
class Job {
 public:
  Job() {
    vorlgfx::testing::AddTestPrinter(printer_);
    pdev_->tracker = CreateTransformTracker(pdev_.get(), 0);
    pdev_->options.reverse_order = 1;
    pdev_->options.replay_needed = 1;
    pdev_->options.color_mode = kColorMonochrome;
    pdev_->page.layout.pages_per_side = 1;
  }

  PrinterPdev& Start() {
    std::u16string doc = u"bench", raw = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, raw.data()};
    OpenPrinterW(printer_.data(), &spool_, nullptr);
    StartDocPrinterW(spool_, 1, reinterpret_cast<LPBYTE>(&info));
    PrinterPdev& p = *pdev_;
    p.job = JobState{};
    p.job.flags = kJobStarted | kJobOutputOpen;
    p.channel = CreateChannel(nullptr);
    if (OpenChannelOnSpooler(p.channel, spool_) != 0) std::abort();
    p.job.sink.channel = p.channel;
    XLAttachSink(p.job.writer, &p.job.sink);
    return p;
  }

  void End() {
    if (CloseChannelSpooler(pdev_->channel) != 0) std::abort();
    DestroyChannel(pdev_->channel);
    pdev_->channel = nullptr;
    EndDocPrinter(spool_);
    ClosePrinter(spool_);
  }

 private:
  vplat::testing::TempMachine machine_;
  std::u16string printer_ = u"Bench Printer";
  std::unique_ptr<PrinterPdev> pdev_ = std::make_unique<PrinterPdev>();
  HANDLE spool_ = nullptr;
};

void WritePage(PrinterPdev& p, const std::vector<std::size_t>& pieces, const std::vector<std::uint8_t>& body) {
  SidePageStart start;
  start.color_code = kSideMonochrome;
  start.media_source = 1;
  start.media_size = 2;
  (void)WriteSidePageStart(p, start);
  std::size_t at = 0;
  for (std::size_t n : pieces) {
    (void)XLPutRawBytes(p.job.writer, body.data() + at, n);
    at += n;
  }
  (void)XLEndPage(p.job.writer, 0);
}

// Runs `pages` on a fresh spool job in each iteration; only it is timed.
template <typename Pages>
void TimeJobs(benchmark::State& state, Pages pages) {
  Job job;
  const auto pieces = Pieces();
  const std::vector<std::uint8_t> body(kPageBytes, 0x5A);
  for (auto _ : state) {
    state.PauseTiming();
    PrinterPdev& p = job.Start();
    state.ResumeTiming();
    pages(p, pieces, body);
    if (FlushChannel(p.channel) != 0) state.SkipWithError("the flush failed");
    state.PauseTiming();
    job.End();
    state.ResumeTiming();
  }
}

void BM_WriteOnce(benchmark::State& state) {
  TimeJobs(state, [](PrinterPdev& p, const auto& pieces, const auto& body) {
    for (int i = 0; i < kPages; ++i) WritePage(p, pieces, body);
  });
}
BENCHMARK(BM_WriteOnce)->Unit(benchmark::kMillisecond);

void BM_RecordAndReplayReversed(benchmark::State& state) {
  TimeJobs(state, [&state](PrinterPdev& p, const auto& pieces, const auto& body) {
    for (int i = 0; i < kPages; ++i) {
      if (OpenStoredSide(p, kStoredReplay) != 1) state.SkipWithError("a page could not be recorded");
      WritePage(p, pieces, body);
      if (EndStoredPage(p) != 0) state.SkipWithError("a page could not be ended");
      ++p.job.sides_done;
    }
    if (ReplayAllPages(p) != 0) state.SkipWithError("the replay failed");
    if (StopRecording(p) != 0) state.SkipWithError("the store could not be stopped");
  });
}
BENCHMARK(BM_RecordAndReplayReversed)->Unit(benchmark::kMillisecond);

}  // namespace
