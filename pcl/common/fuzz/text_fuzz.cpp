// Fuzz entry point of the common library's readers of outside text: stored
// secrets (Base64 and the scrambled form, from printer data and the
// registry), the trace switch value (vorl.cfg) and message formats (resource
// strings). The first byte picks the reader; the rest is its input. A broken
// size rule stops the run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "drivershared/base64.h"
#include "drivershared/scrambler.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/log/trace_log.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The machine the fuzzer works in when nobody opened one (the key setting
// lives in its registry).
void EnsureMachine() {
  if (vplat::machine_is_open()) return;
  std::string dir = (std::filesystem::temp_directory_path() / "pcl-text-fuzz-XXXXXX").string();
  Check(::mkdtemp(dir.data()) != nullptr);
  Check(vplat::open_machine(dir));
}

// The bytes as a terminated UTF-16 text (pairs, little-endian).
std::u16string Wide(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  return text;
}

void FuzzBase64(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1 << 16) return;
  const auto length = static_cast<std::int32_t>(size);
  const std::int32_t capacity = (length + 3) / 4 * 3;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(capacity));
  std::int32_t n = -1;
  const char* text = reinterpret_cast<const char*>(data);
  Check(Base64Decode(text, length, out.data(), &n, capacity) == kScrambleOk);
  Check(n >= 0 && n <= capacity);
  const std::int32_t plain = DecodeScrambledBase64(text, length, out.data(), &n, capacity);
  Check(plain == kScrambleOk || plain == kScrambleBadLength || plain == kScrambleNoRoom);
  if (plain == kScrambleOk) Check(n > 0 && n <= capacity);
}

void FuzzSwitch(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = Wide(data, size);
  const std::uint32_t mask = ParseTraceLogSwitch(text.c_str());
  // The reader sees the text up to its first NUL.
  const std::u16string_view read(text.c_str());
  if (mask != 0) Check(read.size() >= 3 && read.size() <= 10 && read[0] == u'0' && read[1] == u'x');
}

void FuzzFormat(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const bool limited = data[0] & 1;
  const std::u16string format = Wide(data + 1, size - 1);
  static const WCHAR kArgument[] = u"argument";
  std::vector<ULONG_PTR> args(19, reinterpret_cast<ULONG_PTR>(kArgument));
  // Every item is at most its own text, an argument or an 11-digit number.
  const std::size_t bound = format.size() + 19 * 16 + 1;
  std::vector<WCHAR> out(bound, u'#');
  const int max_chars = limited ? static_cast<int>(data[0] >> 1) : 0;
  const int n = FormatPositional(out.data(), max_chars, format.c_str(), args.data());
  Check(n >= 0 && static_cast<std::size_t>(n) < bound && out[static_cast<std::size_t>(n)] == 0);
  Check(std::char_traits<char16_t>::length(out.data()) == static_cast<std::size_t>(n));
  if (max_chars > 0) Check(n < max_chars);
}

void FuzzScrambleText(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = Wide(data, size);
  WCHAR* plain = nullptr;
  if (ScrambleText(kScrambleTextDecode, text.c_str(), &plain)) {
    Check(plain != nullptr);
    GlobalFree(plain);
  } else {
    Check(plain == nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  EnsureMachine();
  switch (data[0] % 4) {
    case 0: FuzzBase64(data + 1, size - 1); break;
    case 1: FuzzSwitch(data + 1, size - 1); break;
    case 2: FuzzFormat(data + 1, size - 1); break;
    case 3: FuzzScrambleText(data + 1, size - 1); break;
  }
  return 0;
}
