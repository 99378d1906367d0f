// Palettes of surfaces and bitmap formats, the engine's palette calls and the
// application's logical palettes.
#include "engine/gdi_palette.h"

#include <cstring>
#include <memory>

#include "engine/gdi_object.h"
#include "vplat/ddi.h"
#include "vplat/fault.h"
#include "vplat/gdi.h"

namespace vplat::gdi {
namespace {

// Position of the lowest set bit: 0x03E0 gives 5. The test for a zero mask ends the loop, which
// would otherwise never finish, and gives 0.
int shift_of(ULONG mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Length of the run of ones that starts at the lowest set bit: 0x7C00 gives 5 and 0 gives 0. Bits
// above a gap in the mask are not counted.
int bits_of(ULONG mask) {
  int n = 0;
  for (mask >>= shift_of(mask); mask & 1; mask >>= 1) ++n;
  return n;
}

// A channel of `bits` bits widened to 0-255.
ULONG widen(ULONG v, int bits) {
  // A channel without bits must leave here, since `max` would be 0 and the division below would
  // fail. Wider channels keep their top 8 bits. Five bits holding 16 give (4080 + 15) / 31 = 132.
  if (bits <= 0) return 0;
  if (bits >= 8) return v >> (bits - 8);
  const ULONG max = (1u << bits) - 1;
  return (v * 255 + max / 2) / max;
}

// The rounded inverse of widen: 132 in five bits gives (4092 + 127) / 255 = 16 again.
ULONG narrow(ULONG v8, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return v8 << (bits - 8);
  const ULONG max = (1u << bits) - 1;
  return (v8 * max + 127) / 255;
}

// Its own inverse on the low 24 bits, so both directions of PAL_BGR use it. The top byte is
// dropped.
COLORREF swap_rb(ULONG v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); }

}  // namespace

// The result has red in the low byte, so masks[0] is red, then green and blue. With the default
// 16-bit masks, 0x7C00 becomes 0x0000FF. An index past the end of the entries gives black.
COLORREF Palette::rgb_of(ULONG index) const {
  switch (mode) {
    case PAL_INDEXED:
      return index < entries.size() ? entries[index] & 0xFFFFFF : 0;
    case PAL_BITFIELDS: {
      ULONG rgb = 0;
      for (int c = 0; c < 3; ++c) {
        const ULONG v = widen((index & masks[c]) >> shift_of(masks[c]), bits_of(masks[c]));
        rgb |= (v & 0xFF) << (8 * c);
      }
      return rgb;
    }
    case PAL_RGB:
      return index & 0xFFFFFF;
    default:  // PAL_BGR
      return swap_rb(index & 0xFFFFFF);
  }
}

// The reverse of rgb_of, exact only where the format can hold the colour. The indexed search takes
// the smallest squared distance over the three channels; on a tie the lowest index wins, because
// only a strictly smaller distance replaces the best. An empty list gives 0.
ULONG Palette::index_of(COLORREF rgb) const {
  rgb &= 0xFFFFFF;
  switch (mode) {
    case PAL_INDEXED: {
      ULONG best = 0;
      // Negative means that no entry has been measured yet, so the first is always taken.
      long best_d = -1;
      for (ULONG i = 0; i < entries.size(); ++i) {
        long d = 0;
        for (int c = 0; c < 3; ++c) {
          const long a = (rgb >> (8 * c)) & 0xFF, b = (entries[i] >> (8 * c)) & 0xFF;
          d += (a - b) * (a - b);
        }
        if (best_d < 0 || d < best_d) {
          best_d = d;
          best = i;
          if (d == 0) break;
        }
      }
      return best;
    }
    case PAL_BITFIELDS: {
      ULONG v = 0;
      for (int c = 0; c < 3; ++c)
        v |= (narrow((rgb >> (8 * c)) & 0xFF, bits_of(masks[c])) << shift_of(masks[c])) & masks[c];
      return v;
    }
    case PAL_RGB:
      return rgb;
    default:
      return swap_rb(rgb);
  }
}

// Only the fields that the mode uses are compared, so leftover masks or entries don't make two
// palettes differ.
bool Palette::operator==(const Palette& o) const {
  if (mode != o.mode) return false;
  if (mode == PAL_INDEXED) return entries == o.entries;
  if (mode == PAL_BITFIELDS) return std::memcmp(masks, o.masks, sizeof masks) == 0;
  return true;
}

Palette default_palette(ULONG format) {
  Palette p;
  switch (format) {
    case BMF_1BPP:
      p.mode = PAL_INDEXED;
      p.entries = {0x000000, 0xFFFFFF};
      break;
    case BMF_4BPP:
      p.mode = PAL_INDEXED;
      p.entries = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                   0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
      break;
    case BMF_8BPP:
      // A 6 x 6 x 6 colour cube and a grey ramp.
      p.mode = PAL_INDEXED;
      // Steps of 51 take each channel from 0 to 255. Blue varies fastest, so a cube colour sits at
      // r * 36 + g * 6 + b.
      for (ULONG r = 0; r < 6; ++r)
        for (ULONG g = 0; g < 6; ++g)
          for (ULONG b = 0; b < 6; ++b) p.entries.push_back((r * 51) | ((g * 51) << 8) | ((b * 51) << 16));
      while (p.entries.size() < 256) {
        // The 40 places left after the cube run evenly from black at index 216 to white at 255,
        // where 39 * 255 / 39 = 255.
        const ULONG v = static_cast<ULONG>((p.entries.size() - 216) * 255 / 39);
        p.entries.push_back(v | (v << 8) | (v << 16));
      }
      break;
    case BMF_16BPP:
      p.mode = PAL_BITFIELDS;
      p.masks[0] = 0x7C00;
      p.masks[1] = 0x03E0;
      p.masks[2] = 0x001F;
      break;
    default:
      p.mode = PAL_BGR;
      break;
  }
  return p;
}

// The weights add up to 1000 and the 500 rounds to nearest, so white gives 255 and pure green 150.
int luminance(COLORREF rgb) {
  const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  return (r * 299 + g * 587 + b * 114 + 500) / 1000;
}

// Zero for palettes without a colour list. GetObjectW reaches this through a declaration in
// gdi_object.cpp, which must keep the same signature.
int palette_entry_count(const Palette& p) { return static_cast<int>(p.entries.size()); }

}  // namespace vplat::gdi

using namespace vplat::gdi;

extern "C" {

HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                 FLONG flBlue) {
  VPLAT_FAIL_POINT("EngCreatePalette", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  auto p = std::make_shared<Palette>();
  switch (iMode) {
    case PAL_INDEXED:
      if (cColors == 0 || cColors > 65536 || !pulColors) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // The colours are copied, so the caller may free its array afterwards.
      p->entries.assign(pulColors, pulColors + cColors);
      break;
    case PAL_BITFIELDS:
      if (!flRed || !flGreen || !flBlue) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      p->masks[0] = flRed;
      p->masks[1] = flGreen;
      p->masks[2] = flBlue;
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  p->mode = iMode;
  return add_palette(std::move(p));
}

BOOL WINAPI EngDeletePalette(HPALETTE hpal) {
  VPLAT_FAIL_POINT("EngDeletePalette", ERROR_INVALID_HANDLE, FALSE);
  // remove_object takes a handle of any kind, so this check keeps a pen or a bitmap from being
  // deleted here.
  if (!palette_of(hpal)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return remove_object(hpal) ? TRUE : FALSE;
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
  VPLAT_FAIL_POINT("CreatePalette", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Palette>();
  p->mode = PAL_INDEXED;
  for (WORD i = 0; i < plpal->palNumEntries; ++i) {
    const PALETTEENTRY& e = plpal->palPalEntry[i];
    // Packs red into the low byte: 0x12, 0x34, 0x56 become 0x563412. peFlags is not kept, so
    // GetPaletteEntries returns 0 for it.
    p->entries.push_back(e.peRed | (e.peGreen << 8) | (e.peBlue << 16));
  }
  return add_palette(std::move(p));
}

UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  VPLAT_FAIL_POINT("GetPaletteEntries", ERROR_INVALID_HANDLE, 0);
  auto p = palette_of(hpal);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const UINT n = static_cast<UINT>(p->entries.size());
  if (!pPalEntries) return n;
  UINT copied = 0;
  // Stops at the end of the palette or of the request: 10 entries asked from 250 of a 256-entry
  // palette copy 6. A start past the end copies none.
  for (UINT i = iStart; i < n && copied < cEntries; ++i, ++copied) {
    const ULONG v = p->entries[i];
    pPalEntries[copied] = {static_cast<BYTE>(v & 0xFF), static_cast<BYTE>((v >> 8) & 0xFF),
                           static_cast<BYTE>((v >> 16) & 0xFF), 0};
  }
  return copied;
}

}  // extern "C"
