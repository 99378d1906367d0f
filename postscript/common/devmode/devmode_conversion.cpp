// Conversion of a private part of an older layout to the layout the output
// says, step by step through each version in between.
#include <array>
#include <cstring>
#include <string_view>

#include "pscommon/devmode/private_devmode.h"
#include "pscommon/log/log.h"
#include "pscommon/module/memory.h"
#include "vplat/bytes.h"

namespace pscommon {
namespace {

constexpr const char* kContext = "PrivateDevmode";

// The working buffers hold the body of the largest layout.
constexpr std::size_t kWorkBytes = 788;
// Body bytes of each layout.
constexpr std::size_t kBody0020 = 504;
constexpr std::size_t kBody0030 = 764;
constexpr std::size_t kBody0040 = kPrivateBodySize;
constexpr std::size_t kBody0140 = 316;

std::string_view Version(std::span<const std::uint8_t> part) {
  return {reinterpret_cast<const char*>(part.data() + 8), 4};
}

// Copies the UTF-16 text at `from` (ending at its NUL or after `max_from`
// characters) to `to`, at most `max_to` characters; the characters copied.
std::size_t CopyWide(const std::uint8_t* from, std::size_t max_from, std::uint8_t* to, std::size_t max_to) {
  std::size_t n = 0;
  while (n < max_from && n < max_to && vbytes::load_u16(from + 2 * n) != 0) {
    std::memcpy(to + 2 * n, from + 2 * n, 2);
    ++n;
  }
  return n;
}

// 0010 -> 0020: printer type, the document name, the two switches as bits.
void Step0010To0020(const std::uint8_t* x, std::uint8_t* y) {
  std::memset(y, 0, kBody0020);
  std::memcpy(y, x, 2);
  CopyWide(x + 2, 64, y + 2, 64);
  vbytes::store_u16(y + 130, 0);
  DWORD bits = 0;
  if (vbytes::load_u16(x + 132) == 1) bits |= 0x1;
  if (vbytes::load_u16(x + 134) == 1) bits |= 0x2;
  vbytes::store_u32(y + 132, bits);
  vbytes::store_u16(y + 136, vbytes::load_u16(x + 786));
}

// 0030 -> 0040: the fields that the current layout keeps.
void Step0030To0040(const std::uint8_t* x, std::uint8_t* y) {
  std::memset(y, 0, kBody0040);
  vbytes::store_u16(y + 0, vbytes::load_u16(x + 0));
  vbytes::store_u32(y + 20, vbytes::load_u32(x + 132));
  vbytes::store_u16(y + 24, vbytes::load_u16(x + 136));
  vbytes::store_u16(y + 26, vbytes::load_u16(x + 138));
  // The document name joins the two texts of the old layout, cut to 24
  // characters and its end.
  constexpr std::size_t kNameChars = 24;
  const std::size_t first = CopyWide(x + 140, (424 - 140) / 2, y + 28, kNameChars);
  CopyWide(x + 424, (450 - 424) / 2, y + 28 + 2 * first, kNameChars - first);
  vbytes::store_u16(y + 78, vbytes::load_u16(x + 450));
  CopyWide(x + 508, (572 - 508) / 2, y + 80, 31);
  vbytes::store_u32(y + 144, vbytes::load_u32(x + 572));
  vbytes::store_u32(y + 148, vbytes::load_u32(x + 576));
}

// Runs the chain from the input's version into B; false when the output's
// version is not reached.
bool Convert(std::string_view from, std::string_view to, std::uint8_t* a, std::uint8_t* b) {
  if (from == "0010") {
    Step0010To0020(a, b);
    if (to == "0020") return true;
    std::memcpy(a, b, kBody0020);
    from = "0020";
  }
  if (from == "0020") {
    std::memset(b, 0, kBody0030);
    std::memcpy(b, a, kBody0020);
    if (to == "0030") return true;
    std::memcpy(a, b, kBody0030);
    from = "0030";
  }
  if (from == "0030") {
    Step0030To0040(a, b);
    if (to == "0040") return true;
    std::memcpy(a, b, kBody0040);
    from = "0040";
  }
  if (from == "0040") {
    std::memset(b, 0, kBody0140);
    std::memcpy(b, a, kBody0040);
    if (to == "0140") return true;
    PS_LOG(Error, kContext, "Unknown OEM Private DEVMODE signature.\n");
  }
  return false;
}

}  // namespace

bool ConvertPrivateDevmode(std::span<std::uint8_t> output, std::span<const std::uint8_t> input) {
  if (output.size() < kPrivateDevmodeSize) return false;
  // An input that is not a part, or is shorter than it says, is not read.
  const DWORD in_size = input.size() >= kPrivateHeaderSize ? vbytes::load_u32(input.data()) : 0;
  if (input.size() < kPrivateHeaderSize || std::memcmp(input.data() + 4, kPrivateSignature, 4) != 0 ||
      in_size < kPrivateHeaderSize || in_size > input.size())
    return InitPrivateDevmode(output);

  const DWORD out_size = vbytes::load_u32(output.data());
  const bool out_is_part = std::memcmp(output.data() + 4, kPrivateSignature, 4) == 0;
  if (in_size == out_size && out_is_part && Version(input) == "0040" && Version(output) == "0040" &&
      out_size <= output.size()) {
    std::memcpy(output.data(), input.data(), out_size);
    return true;
  }

  // Two work buffers, each the largest layout: the steps read and write
  // them at fixed offsets. They live here, so a conversion cannot fail for
  // want of memory and report a part it never converted.
  std::array<std::uint8_t, kWorkBytes> a{};
  std::array<std::uint8_t, kWorkBytes> b{};

  std::memcpy(a.data(), input.data() + kPrivateHeaderSize, std::min<std::size_t>(in_size - kPrivateHeaderSize, kWorkBytes));
  // The output's body as its size says, within the buffer the host gave.
  const std::size_t out_body =
      out_size < kPrivateHeaderSize ? 0 : std::min<std::size_t>(out_size, output.size()) - kPrivateHeaderSize;
  if (!out_is_part || !Convert(Version(input), Version(output), a.data(), b.data())) return InitPrivateDevmode(output);
  std::memcpy(output.data() + kPrivateHeaderSize, b.data(), std::min(out_body, kWorkBytes));
  return true;
}

}  // namespace pscommon
