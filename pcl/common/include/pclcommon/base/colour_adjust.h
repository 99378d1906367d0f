// Small colour operations shared by the user interface's previews and by
// vorlgfx: grey conversion, the brightness / contrast / saturation matrix and
// its application to pixels, the check of a colour profile's header, and the
// swatch colours of the colour codes.
#pragma once

#include <array>
#include <cstdint>

#include "vplat/types.h"

// A colour adjustment in 16.16 fixed point: m[0..8] a 3 x 3 matrix in row
// order (row 0 makes red, row 1 green, row 2 blue; columns take red, green,
// blue), m[9..11] the offsets of red, green and blue (all three equal).
struct ColorAdjustMatrix {
  std::int32_t m[12];
};
static_assert(sizeof(ColorAdjustMatrix) == 48);

// Grey bytes of `pixels_per_row` x `rows` three-byte pixels (rows follow one
// another without padding): a pixel whose three bytes are equal keeps that
// byte; any other gives ((byte 0 + byte 2) x 85 + byte 1 x 86) >> 8. Nothing
// for a null buffer.
void RgbToGray(const std::uint8_t* pixels, std::uint8_t* gray, std::uint32_t pixels_per_row, std::uint16_t rows);

// Fills the matrix from brightness, saturation and contrast, each clamped to
// -100..100: 0, or -1 for a null matrix.
[[nodiscard]] int BuildColorAdjustMatrix(ColorAdjustMatrix* matrix, std::int16_t brightness, std::int16_t saturation,
                                         std::int16_t contrast);

// Applies the matrix to `count` pixels of three bytes in the order blue,
// green, red. A null matrix copies the pixels unchanged; a null source or
// destination does nothing. Source and destination may be the same buffer.
void ApplyColorAdjustMatrix(const ColorAdjustMatrix* matrix, const std::uint8_t* source, std::uint8_t* destination,
                            std::uint32_t count);

// Answers of CheckIccProfileHeader.
inline constexpr int kIccProfileOk = 0;
inline constexpr int kIccNullPath = -1;
inline constexpr int kIccCannotOpen = -2;
inline constexpr int kIccTooShort = -3;
inline constexpr int kIccCloseFailed = -4;
inline constexpr int kIccBadSignature = -5;
inline constexpr int kIccBadClassOrSpace = -6;
inline constexpr int kIccBadConnectionSpace = -7;

// 0 when the file (a path in the system code page) begins with the header of
// a display or scanner RGB colour profile; otherwise one of the codes above.
// The four checks run in this order: signature "acsp" at byte 36, colour
// space "RGB " at 16, connection space "XYZ " or "Lab " at 20, device class
// "mntr" or "scnr" at 12.
[[nodiscard]] int CheckIccProfileHeader(const char* path);

// Whether a profile path named by a setting may be opened: after its full
// form is taken, it must name a file directly inside the system's colour
// directory (<system directory>\spool\drivers\color) or inside
// `driver_directory` (with or without its trailing '\'). Settings can come
// from any application, so no other file is read.
[[nodiscard]] bool IsProfilePathAllowed(const WCHAR* path, const WCHAR* driver_directory);

// The swatch colours (COLORREF) of the colour codes 1-7, in code order.
inline constexpr std::array<COLORREF, 7> kColorSwatches = {0x0033FF, 0x3399FF, 0x00CCFF, 0x658963,
                                                           0xCC6633, 0x93518D, 0x000000};
static_assert(kColorSwatches.size() == 7);

// With `index` -1 the colour code (1-7) selects the swatch, otherwise the
// index (0-6) does: 1 with the colour written; 0 for any other code or
// index, or a null output.
[[nodiscard]] int GetColorSwatch(std::int16_t code, COLORREF* out, std::int32_t index);
