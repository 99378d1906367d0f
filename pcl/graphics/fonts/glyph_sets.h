// The two glyph sets that describe device-font code points to GDI, shared by
// every PDEV of the process: the default set of 256 characters of the ANSI
// code page, made when the driver is enabled, and the double-byte set of the
// SHIFTJIS device fonts, read from the resource file on its first request.
// Both live until the driver is disabled; a lock guards their making and
// freeing.
#pragma once

#include <cstdint>
#include <span>

#include "vplat/ddi.h"

namespace vorlgfx {

// The resource of the double-byte glyph set in the resource file.
inline constexpr int kDoubleByteGlyphSetType = 260;
inline constexpr int kDoubleByteGlyphSetName = 6;

// DrvEnableDriver: the default set; false when it cannot be built.
[[nodiscard]] bool CreateGlyphSets();
// DrvDisableDriver: frees both sets.
void FreeGlyphSets();
[[nodiscard]] FD_GLYPHSET* DefaultGlyphSet();
// The double-byte set, loaded on first use; null (and tried again at the
// next request) when the resource is missing or malformed.
[[nodiscard]] FD_GLYPHSET* DoubleByteGlyphSet();

// A copy of a stored glyph set (header, runs, then the handles of all runs in
// run order) in memory of the engine, with each run pointed at its handles;
// null when the bytes do not hold a whole set.
[[nodiscard]] FD_GLYPHSET* CopyStoredGlyphSet(std::span<const std::uint8_t> stored);

}  // namespace vorlgfx
