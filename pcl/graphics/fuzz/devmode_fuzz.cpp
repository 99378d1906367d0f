// Fuzz entry point of an application's DEVMODE on the sample printer: the
// bytes as the DEVMODE handed to DocumentPropertiesW (merged without a
// sheet, when the driver has sheets) and to CreateDCW, with a page printed;
// what follows that DEVMODE is a second one for ResetDCW between two pages.
// The DEVMODE given to the driver never ends inside its claimed size.
//
// Input: a DEVMODE of dmSize + dmDriverExtra bytes (zeros added when the
// input ends before them), then the second one likewise.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "fuzz_printer.h"
#include "vplat/bytes.h"
#include "vplat/spooler.h"
#include "vplat/windows.h"

namespace {

using vorlgfx::fuzzing::check;

constexpr std::size_t kSizeAt = offsetof(DEVMODEW, dmSize);
constexpr std::size_t kExtraAt = offsetof(DEVMODEW, dmDriverExtra);

// A DEVMODE from the front of `rest` in a buffer of exactly its claimed size
// (at least its header); `rest` loses the bytes taken. Null when none is left.
std::unique_ptr<std::uint8_t[]> TakeDevmode(std::span<const std::uint8_t>& rest) {
  if (rest.empty()) return nullptr;
  std::uint16_t size = 0, extra = 0;
  vbytes::ByteReader r(rest.data(), rest.size());
  (void)(r.skip(kSizeAt) && r.u16(size) && r.u16(extra));
  const std::size_t claimed = std::max<std::size_t>(kExtraAt + 2, std::size_t{size} + extra);
  auto dm = std::make_unique<std::uint8_t[]>(claimed);  // zeroed
  const std::size_t taken = std::min(claimed, rest.size());
  std::memcpy(dm.get(), rest.data(), taken);
  rest = rest.subspan(taken);
  return dm;
}

void PrintPage(HDC dc) {
  if (StartPage(dc) <= 0) return;
  Rectangle(dc, 100, 100, 1200, 800);
  TextOutW(dc, 150, 150, u"Fuzzed", 6);
  (void)EndPage(dc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string& printer = vorlgfx::fuzzing::SamplePrinter("vorl-devmode-fuzz");
  std::span<const std::uint8_t> rest(data, size);
  const auto first = TakeDevmode(rest);
  const auto second = TakeDevmode(rest);
  auto* in = reinterpret_cast<DEVMODEW*>(first.get());

  HANDLE handle = nullptr;
  check(OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, nullptr) && handle);
  // Merged without a sheet, when the driver has its sheets.
  const LONG needed = DocumentPropertiesW(nullptr, handle, const_cast<LPWSTR>(printer.c_str()), nullptr, nullptr, 0);
  if (needed > 0) {
    auto out = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(needed));
    (void)DocumentPropertiesW(nullptr, handle, const_cast<LPWSTR>(printer.c_str()),
                              reinterpret_cast<DEVMODEW*>(out.get()), in, DM_IN_BUFFER | DM_OUT_BUFFER);
  }
  ClosePrinter(handle);

  HDC dc = CreateDCW(nullptr, printer.c_str(), nullptr, in);
  if (!dc) return 0;
  DOCINFOW di{sizeof(DOCINFOW), u"Fuzzed DEVMODE", nullptr, nullptr, 0};
  if (StartDocW(dc, &di) > 0) {
    PrintPage(dc);
    if (second) (void)ResetDCW(dc, reinterpret_cast<DEVMODEW*>(second.get()));
    PrintPage(dc);
    (void)EndDoc(dc);
  }
  DeleteDC(dc);
  return 0;
}
