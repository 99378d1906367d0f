// Grey conversion, the colour adjustment matrix, the colour profile header
// check and the swatch colours.
#include "pclcommon/base/colour_adjust.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "vplat/bytes.h"
#include "vplat/files.h"
#include "vplat/windows.h"

namespace {

// Luminance weights of red, green and blue.
constexpr double kWeights[3] = {0.3, 0.59, 0.11};

std::int16_t Clamp100(std::int16_t v) { return std::clamp<std::int16_t>(v, -100, 100); }

// 16.16 fixed point, truncated toward zero.
std::int32_t Fixed(double v) { return static_cast<std::int32_t>(v * 65536.0); }

std::uint8_t ClampByte(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); }

// The four bytes of a header field, as they stand in the file.
bool FieldIs(std::span<const std::uint8_t> header, std::size_t offset, const char (&tag)[5]) {
  // Only the four characters of `tag` are compared; the array has five because a literal such as
  // "RGB " carries a terminator.
  vbytes::ByteReader r(header);
  std::span<const std::uint8_t> field;
  return r.seek(offset) && r.bytes(4, field) && std::memcmp(field.data(), tag, 4) == 0;
}

bool FoldEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  // Folds only a to z (0x61 - 32 = 0x41); any other letter must match exactly.
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// `full` names a file directly inside `dir`.
bool DirectlyInside(std::u16string_view full, std::u16string dir) {
  if (dir.empty()) return false;
  // The closing separator makes the prefix end at a whole directory name, so that "C:\color" does
  // not match "C:\colors\a.icm".
  if (dir.back() != u'\\') dir += u'\\';
  if (full.size() <= dir.size() || !FoldEqual(full.substr(0, dir.size()), dir)) return false;
  // Another separator after the prefix means a subdirectory, which is refused.
  return full.find(u'\\', dir.size()) == std::u16string_view::npos;
}

std::u16string FullPath(const WCHAR* path) {
  WCHAR buf[MAX_PATH];
  const DWORD n = GetFullPathNameW(path, MAX_PATH, buf, nullptr);
  // For a buffer that is too small the call returns the size needed, so n >= MAX_PATH means
  // nothing usable was written. The empty result makes IsProfilePathAllowed and DirectlyInside
  // answer false.
  if (n == 0 || n >= MAX_PATH) return {};
  return std::u16string(buf, n);
}

}  // namespace

void RgbToGray(const std::uint8_t* pixels, std::uint8_t* gray, std::uint32_t pixels_per_row, std::uint16_t rows) {
  if (!pixels || !gray) return;
  // Widened before the multiplication, since a 32-bit count times a 16-bit one can exceed 32 bits.
  const std::uint64_t count = static_cast<std::uint64_t>(pixels_per_row) * rows;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* p = pixels + 3 * i;
    // The weights 85 + 86 + 85 make 256, so equal channels would come out unchanged from the
    // formula as well. A pixel of 255, 0, 0 gives 21675 >> 8 = 84. The outer bytes weigh the same,
    // so red and blue may stand in either order.
    if (p[0] == p[1] && p[1] == p[2])
      gray[i] = p[0];
    else
      gray[i] = static_cast<std::uint8_t>(((p[0] + p[2]) * 85 + p[1] * 86) >> 8);
  }
}

int BuildColorAdjustMatrix(ColorAdjustMatrix* matrix, std::int16_t brightness, std::int16_t saturation,
                           std::int16_t contrast) {
  if (!matrix) return -1;
  const int b = Clamp100(brightness);
  const int s = Clamp100(saturation);
  const int c = Clamp100(contrast);
  // Saturation runs from 0.5 at -100 through 1.0 at 0 to 2.0 at 100, hence the two slopes.
  const double sat = s >= 0 ? 1.0 + s * 0.01 : 1.0 + s * 0.005;
  const double con = 1.0 + c * 0.003;
  // Brightness moves the result by up to 50 levels. The contrast part holds white in place: at
  // contrast 100, con is 1.3 and the offset -76.5, and 255 * 1.3 - 76.5 = 255.
  const double offset = b * 0.5 + (1.0 - con) * 255.0;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const double w = kWeights[col];
      // Each output channel is con * luminance + sat * (channel - luminance). The weights sum to
      // 1, so a row sums to con and saturation leaves greys alone. With all settings 0 this is the
      // identity.
      const double entry = row == col ? con * w + sat * (1.0 - w) : (con - sat) * w;
      matrix->m[3 * row + col] = Fixed(entry);
    }
  }
  matrix->m[9] = matrix->m[10] = matrix->m[11] = Fixed(offset);
  return 0;
}

void ApplyColorAdjustMatrix(const ColorAdjustMatrix* matrix, const std::uint8_t* source, std::uint8_t* destination,
                            std::uint32_t count) {
  if (!source || !destination) return;
  // Without a matrix the pixels are copied as they are; memmove allows the two buffers to overlap.
  if (!matrix) {
    std::memmove(destination, source, static_cast<std::size_t>(count) * 3);
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* in = source + 3 * static_cast<std::size_t>(i);
    // Red, green, blue widened to 16 bits.
    const std::int64_t v[3] = {in[2] * 257, in[1] * 257, in[0] * 257};
    // Collected here until all three rows are done, so that source and destination may be the same
    // buffer.
    std::uint8_t out[3];
    for (int row = 0; row < 3; ++row) {
      std::int64_t sum = 0;
      // The entry drops to 14 fraction bits and the widened channel carries 8, which the shift by
      // 22 removes. For an entry of 1.0 and a channel of 255, 16384 * 65535 >> 22 = 255.
      for (int col = 0; col < 3; ++col) sum += static_cast<std::int64_t>(matrix->m[3 * row + col] >> 2) * v[col];
      out[row] = ClampByte((sum >> 22) + (matrix->m[9 + row] >> 16));
    }
    std::uint8_t* o = destination + 3 * static_cast<std::size_t>(i);
    o[0] = out[2];
    o[1] = out[1];
    o[2] = out[0];
  }
}

int CheckIccProfileHeader(const char* path) {
  if (!path) return kIccNullPath;
  FILE* file = win_fopen(path, "rb");
  if (!file) return kIccCannotOpen;
  // The 128-byte header and the tag count.
  std::uint8_t header[132];
  const std::size_t got = std::fread(header, 1, sizeof header, file);
  int result = kIccProfileOk;
  // Covers only the bytes really read. The checks below run in order and the first that fails sets
  // the result.
  const std::span<const std::uint8_t> h(header, got);
  if (got < sizeof header)
    result = kIccTooShort;
  else if (!FieldIs(h, 36, "acsp"))
    result = kIccBadSignature;
  else if (!FieldIs(h, 16, "RGB "))
    result = kIccBadClassOrSpace;
  else if (!FieldIs(h, 20, "XYZ ") && !FieldIs(h, 20, "Lab "))
    result = kIccBadConnectionSpace;
  else if (!FieldIs(h, 12, "mntr") && !FieldIs(h, 12, "scnr"))
    result = kIccBadClassOrSpace;
  // The file is closed whatever the checks found, but a failed close is reported only when they
  // found nothing wrong.
  if (std::fclose(file) != 0 && result == kIccProfileOk) result = kIccCloseFailed;
  return result;
}

int GetColorSwatch(std::int16_t code, COLORREF* out, std::int32_t index) {
  if (!out) return 0;
  // With index -1 the code picks the swatch, code 3 giving entry 2; an index from 0 to 6 is used
  // directly and the code is ignored. Anything else returns 0 and leaves `out` untouched.
  std::int32_t n = -1;
  if (index == -1) {
    if (code >= 1 && code <= 7) n = code - 1;
  } else if (index >= 0 && index <= 6) {
    n = index;
  }
  if (n < 0) return 0;
  *out = kColorSwatches[static_cast<std::size_t>(n)];
  return 1;
}

bool IsProfilePathAllowed(const WCHAR* path, const WCHAR* driver_directory) {
  if (!path || !*path) return false;
  // Resolved first, so that ".." parts and relative paths are worked out before the directories
  // are compared.
  const std::u16string full = FullPath(path);
  if (full.empty()) return false;
  WCHAR system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n > 0 && n < MAX_PATH &&
      DirectlyInside(full, FullPath((std::u16string(system, n) + u"\\spool\\drivers\\color").c_str())))
    return true;
  return driver_directory && *driver_directory && DirectlyInside(full, FullPath(driver_directory));
}
