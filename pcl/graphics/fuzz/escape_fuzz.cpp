// Fuzz entry point of the escape receiver: any bytes as a run of escapes on
// a printer DC of the sample printer inside a started document, each with an
// input buffer of exactly the size it declares and an output buffer of
// exactly the size it asks for (so that a read or write beyond either is a
// fault), with pages started and ended among them. The document stays open
// for several inputs (see KeptDocument).
//
// Input: records of u32 code, u32 output size, u32 input size and the input
// bytes (cut to what is left). Code 0xFFFFFFFF is a page with a drawing on
// it instead of an escape.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_printer.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

constexpr std::uint32_t kPage = 0xFFFFFFFF;
constexpr std::uint32_t kMaxOutput = 1u << 16;
// GDI takes this escape's input as the address of the abort procedure it
// calls at each page's end: it is the application's, never the driver's.
constexpr std::uint32_t kSetAbortProc = SETABORTPROC;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& document = vorlgfx::fuzzing::KeptDocument::Open("vorlgfx-fuzz", u"Fuzzed escapes");
  HDC dc = vorlgfx::fuzzing::SampleDc("vorlgfx-fuzz");
  const bool started = document.InputStarts() > 0;
  vbytes::ByteReader r(data, size);
  std::uint32_t code = 0, out_size = 0, in_size = 0;
  while (started && r.u32(code) && r.u32(out_size) && r.u32(in_size)) {
    if (code == kPage) {
      if (StartPage(dc) <= 0) {
        document.Broke();
        break;
      }
      Rectangle(dc, 10, 10, 200, 100);
      EndPage(dc);
      continue;
    }
    std::span<const std::uint8_t> in;
    if (!r.bytes(std::min<std::size_t>(in_size, r.remaining()), in)) break;
    if (code == kSetAbortProc) continue;
    std::unique_ptr<std::uint8_t[]> in_copy(in.empty() ? nullptr : new std::uint8_t[in.size()]);
    if (!in.empty()) std::memcpy(in_copy.get(), in.data(), in.size());
    const std::size_t out_bytes = std::min(out_size, kMaxOutput);
    std::unique_ptr<std::uint8_t[]> out(out_bytes ? new std::uint8_t[out_bytes]() : nullptr);
    (void)ExtEscape(dc, static_cast<int>(code), static_cast<int>(in.size()), reinterpret_cast<LPCSTR>(in_copy.get()),
                    static_cast<int>(out_bytes), reinterpret_cast<LPSTR>(out.get()));
  }
  document.InputEnded();
  return 0;
}
