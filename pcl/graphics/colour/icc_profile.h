// The reader of RGB colour profiles (the published ICC layout, version 2:
// 128-byte header, tag table, big-endian numbers) into a ColorTable. A
// scanner profile with an lut8 or lut16 "A2B0" table and a media white
// gives a grid; a monitor or scanner profile with its colorant and curve
// tags gives curves and a matrix.
//
// Every byte of a profile is outside input: it is read through the
// bounds-checked reader; a profile larger than kIccMaxProfileBytes is
// refused before it is read, tag offsets and sizes must lie inside the file,
// and table sizes (grid points, entry counts, channel counts) must fit their
// tag. Grids of one point and tables of no entries are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "colour/color_table.h"
#include "vplat/windows.h"

namespace vorlgfx {

// Answers of LoadIccProfile and ParseIccProfile.
inline constexpr int kIccLoaded = 0;
inline constexpr int kIccNullTable = -1;
inline constexpr int kIccCannotOpen = -2;
inline constexpr int kIccReadFailed = -3;   // a read past the file, or of the file
inline constexpr int kIccCloseFailed = -4;
inline constexpr int kIccNotAProfile = -5;  // no "acsp" signature
inline constexpr int kIccWrongKind = -6;    // not RGB, or class and connection space do not fit
inline constexpr int kIccUnusable = -7;     // no usable A2B0 table nor the matrix tags, no tags
inline constexpr int kIccNoMemory = -8;     // no memory, a file over the limit, or a failed grid fill

// Profiles are small (a 33-point lut16 table is about 215 KiB); a larger
// file is refused rather than held in memory.
inline constexpr std::size_t kIccMaxProfileBytes = 4u << 20;
// The most entries of an lut16 curve.
inline constexpr std::uint32_t kIccMaxLutEntries = 4096;

// Reads the profile at `path` (the system's ANSI code page) into `table`.
// On any answer but kIccLoaded the table is unusable.
[[nodiscard]] int LoadIccProfile(ColorTable* table, const char* path);

// The same over the profile's bytes: the reader itself, and the fuzz entry.
[[nodiscard]] int ParseIccProfile(ColorTable* table, std::span<const std::uint8_t> profile);


// ---------------------------------------------------------------- pieces of the reader

// A curve tag ("curv") as a 256-entry table; false for another type or a
// tag too short for its entries.
[[nodiscard]] bool CurveToTable(std::span<const std::uint8_t> tag, std::uint16_t (&out)[256]);

// n entries to m (n, m at least 2): out[0] = in[0], out[m - 1] = in[n - 1],
// the others linear at k x (n - 1) / (m - 1), truncated; 8-bit entries
// count 256 times.
void ResampleCurve8(const std::uint8_t* in, std::size_t n, std::uint16_t* out, std::size_t m);
void ResampleCurve16(std::span<const std::uint8_t> big_endian, std::size_t n, std::uint16_t* out, std::size_t m);

}  // namespace vorlgfx
