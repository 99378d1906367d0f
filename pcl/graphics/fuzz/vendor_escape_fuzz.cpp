// Fuzz entry point of the vendor escapes: any bytes as a run of vendor
// escapes on a printer DC of the sample printer, with the vendor functions
// switched on and a page open, each escape with an input buffer of exactly
// the size it declares and an output buffer of exactly the size it asks for
// (so that a read or write beyond either is a fault). Whatever the
// application sends, the job stream must stay in step: the spooled job is
// read back with the test decoder, and a stream it cannot read is a fault.
//
// Input: records of u16 code (added to 4209: 0 control, 1 image, 2 page
// mode, 3 duplex and N-up, 7 data block; 0xFFFF ends the page and starts
// another, with a drawing on it), u16 output size, u32 input size and the
// input bytes (cut to what is left).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_printer.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/windows.h"
#include "xl_decoder.h"

namespace {

using vorlgfx::fuzzing::check;

constexpr std::uint16_t kNextPage = 0xFFFF;
constexpr std::uint32_t kFirstCode = 4209;
constexpr std::uint16_t kLastOffset = 7;

int Send(HDC dc, std::uint32_t code, std::span<const std::uint8_t> in, std::size_t out_bytes) {
  std::unique_ptr<std::uint8_t[]> in_copy(in.empty() ? nullptr : new std::uint8_t[in.size()]);
  if (!in.empty()) std::memcpy(in_copy.get(), in.data(), in.size());
  std::unique_ptr<std::uint8_t[]> out(out_bytes ? new std::uint8_t[out_bytes]() : nullptr);
  return ExtEscape(dc, static_cast<int>(code), static_cast<int>(in.size()), reinterpret_cast<LPCSTR>(in_copy.get()),
                   static_cast<int>(out_bytes), reinterpret_cast<LPSTR>(out.get()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HDC dc = vorlgfx::fuzzing::SampleDc("vorlgfx-vendor-fuzz");
  DOCINFOW di{sizeof(DOCINFOW), u"Fuzzed vendor escapes", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &di);
  std::uint8_t on[8];
  vbytes::ByteWriter(on).u32(8).u16(1).u16(0);
  if (job > 0) {
    (void)Send(dc, kFirstCode, on, 0);
    (void)StartPage(dc);
  }
  vbytes::ByteReader r(data, size);
  std::uint16_t code = 0, out_size = 0;
  std::uint32_t in_size = 0;
  while (job > 0 && r.u16(code) && r.u16(out_size) && r.u32(in_size)) {
    if (code == kNextPage) {
      Rectangle(dc, 10, 10, 200, 100);
      (void)EndPage(dc);
      (void)StartPage(dc);
      continue;
    }
    std::span<const std::uint8_t> in;
    if (!r.bytes(std::min<std::size_t>(in_size, r.remaining()), in)) break;
    (void)Send(dc, kFirstCode + std::min(code, kLastOffset), in, out_size);
  }
  if (job > 0) {
    (void)EndPage(dc);
    (void)EndDoc(dc);
    // The stream the printer would read: in step to its end.
    if (const auto file = vplat::spool_file_of_job(static_cast<DWORD>(job))) {
      std::ifstream f(*file, std::ios::binary);
      const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
      if (!stream.empty()) check(vtest::xl::DecodeJob(stream).ok);
    }
  }
  return 0;
}
