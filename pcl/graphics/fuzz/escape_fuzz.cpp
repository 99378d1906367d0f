// Fuzz entry point of the escape receiver: any bytes as a run of escapes on
// a printer DC of the sample printer inside a started document, each with an
// input buffer of exactly the size it declares and an output buffer of
// exactly the size it asks for (so that a read or write beyond either is a
// fault), with pages started and ended among them.
//
// Input: records of u32 code, u32 output size, u32 input size and the input
// bytes (cut to what is left). Code 0xFFFFFFFF is a page with a drawing on
// it instead of an escape.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "package.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

constexpr std::uint32_t kPage = 0xFFFFFFFF;
constexpr std::uint32_t kMaxOutput = 1u << 16;

void check(bool ok) {
  if (!ok) std::abort();
}

// The machine and the installed package, once for the process.
const std::u16string& Printer() {
  static const std::u16string printer = [] {
    if (!vplat::machine_is_open()) {
      std::string dir = (std::filesystem::temp_directory_path() / "vorlgfx-fuzz-XXXXXX").string();
      check(::mkdtemp(dir.data()) != nullptr);
      check(vplat::open_machine(dir));
    }
    std::string error;
    auto package = runner::read_package(VORLGFX_TEST_PACKAGE, error);
    check(package && runner::install_package(*package, error));
    return vplat::from_utf8(package->printer);
  }();
  return printer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string& printer = Printer();
  HDC dc = CreateDCW(nullptr, printer.c_str(), nullptr, nullptr);
  check(dc != nullptr);
  DOCINFOW di{sizeof(DOCINFOW), u"Fuzzed escapes", nullptr, nullptr, 0};
  const bool started = StartDocW(dc, &di) > 0;
  vbytes::ByteReader r(data, size);
  std::uint32_t code = 0, out_size = 0, in_size = 0;
  while (started && r.u32(code) && r.u32(out_size) && r.u32(in_size)) {
    if (code == kPage) {
      if (StartPage(dc) > 0) {
        Rectangle(dc, 10, 10, 200, 100);
        EndPage(dc);
      }
      continue;
    }
    std::span<const std::uint8_t> in;
    if (!r.bytes(std::min<std::size_t>(in_size, r.remaining()), in)) break;
    std::unique_ptr<std::uint8_t[]> in_copy(in.empty() ? nullptr : new std::uint8_t[in.size()]);
    if (!in.empty()) std::memcpy(in_copy.get(), in.data(), in.size());
    const std::size_t out_bytes = std::min(out_size, kMaxOutput);
    std::unique_ptr<std::uint8_t[]> out(out_bytes ? new std::uint8_t[out_bytes]() : nullptr);
    (void)ExtEscape(dc, static_cast<int>(code), static_cast<int>(in.size()), reinterpret_cast<LPCSTR>(in_copy.get()),
                    static_cast<int>(out_bytes), reinterpret_cast<LPSTR>(out.get()));
  }
  if (started) EndDoc(dc);
  DeleteDC(dc);
  return 0;
}
