// What the common library's fuzz entries share. The machine they run in,
// made once per process: vorldata, the resource file, a host module (as
// vorlui) and the sample model in the driver directory, the library set up as
// in vorlui, and one printer of the sample driver with the model database
// opened for it. An input cut into parts, and the stored values an input is
// written into. A fuzz entry stops the run with FUZZ_CHECK when one of its
// rules breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vplat/bytes.h"
#include "vplat/windows.h"

struct ModelContext;

namespace pcl_fuzz {

struct SamplePrinter {
  HANDLE printer = nullptr;      // all access, open for the process's life
  ModelContext* model = nullptr;  // the printer's model database
};

// The printer's name.
inline constexpr const WCHAR* kPrinterName = u"Fuzz Printer";

// Makes the machine and the printer on first use.
const SamplePrinter& Sample();

// The Windows path of `name` in the driver directory.
std::u16string InDriverDirectory(std::u16string_view name);

// Writes `size` bytes as a file of the machine, making its folder when missing.
void WriteMachineFile(std::u16string_view windows_path, const void* data, std::size_t size);

[[noreturn]] void CheckFailed(const char* file, int line);

// An input read as parts: a byte, a 32-bit number, or bytes led by their
// u16 length (cut to what is left). Past the end every part is 0 or empty.
class Parts {
 public:
  explicit Parts(std::span<const std::uint8_t> input) : in_(input) {}
  std::uint8_t byte();
  std::uint32_t number();
  std::span<const std::uint8_t> bytes();
  // Everything that is left.
  std::span<const std::uint8_t> rest();
  bool done() const { return in_.at_end(); }

 private:
  vbytes::ByteReader in_;
};

// The bytes as a UTF-16 text (little-endian pairs; an odd last byte is
// dropped), without a terminator of its own.
std::u16string Utf16(std::span<const std::uint8_t> bytes);

// Writes a blob of printer data as the chunked stores keep it: the REG_DWORD
// `<prefix>Size` holding `stated`, and the bytes in 768-byte chunks
// `<prefix>1`, `<prefix>2`, ... (the last one shorter). The chunks written
// before under the prefix are removed first.
void WriteChunks(const WCHAR* prefix, std::uint32_t stated, std::span<const std::uint8_t> bytes);
// Removes such a blob: its size value and the chunks written before.
void RemoveChunks(const WCHAR* prefix);

// Removes the printer's identity ("PRNID") and the per-user keys of the
// sample model, so that an input starts from a printer no user has set up.
void ForgetUsers();

}  // namespace pcl_fuzz

#define FUZZ_CHECK(ok)                                         \
  do {                                                         \
    if (!(ok)) ::pcl_fuzz::CheckFailed(__FILE__, __LINE__);    \
  } while (0)
