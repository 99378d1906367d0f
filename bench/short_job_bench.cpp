// A short job on the sample printer, as an application prints one: StartDoc,
// one page with a rectangle, EndDoc, on a printer DC kept open across jobs
// (the driver's load and DC set-up are not timed). Both driver modules run,
// so the time is what a job's start, its one page and its end cost the
// user-interface and the graphics module together.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "package.h"
#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

class SampleDc {
 public:
  SampleDc() {
    std::string error;
    auto package = runner::read_package(VORL_BENCH_PACKAGE, error);
    if (!package || !runner::install_package(*package, error)) std::abort();
    printer_ = vplat::from_utf8(package->printer);
    dc_ = CreateDCW(nullptr, printer_.c_str(), nullptr, nullptr);
    if (!dc_) std::abort();
  }
  ~SampleDc() { DeleteDC(dc_); }
  SampleDc(const SampleDc&) = delete;
  SampleDc& operator=(const SampleDc&) = delete;

  HDC dc() const { return dc_; }

 private:
  vplat::testing::TempMachine machine_;
  std::u16string printer_;
  HDC dc_ = nullptr;
};

void BM_ShortJob(benchmark::State& state) {
  SampleDc sample;
  DOCINFOW info{sizeof(DOCINFOW), u"short job", nullptr, nullptr, 0};
  for (auto _ : state) {
    if (StartDocW(sample.dc(), &info) <= 0 || StartPage(sample.dc()) <= 0) {
      state.SkipWithError("the job did not start");
      break;
    }
    Rectangle(sample.dc(), 10, 10, 200, 100);
    if (EndPage(sample.dc()) <= 0 || EndDoc(sample.dc()) <= 0) {
      state.SkipWithError("the job did not end");
      break;
    }
  }
}
BENCHMARK(BM_ShortJob)->Unit(benchmark::kMillisecond);

}  // namespace
