// The default and the double-byte glyph set.
#include "fonts/glyph_sets.h"

#include <cstring>
#include <mutex>

#include "pclcommon/base/module_setup.h"
#include "vplat/bytes.h"

namespace vorlgfx {
namespace {

// The stored layout: a 16-byte header, 16-byte runs {u16 first character,
// u16 count, 4 bytes unused, 8-byte handle pointer}, then 4-byte handles.
constexpr std::size_t kHeaderBytes = offsetof(FD_GLYPHSET, awcrun);
constexpr std::size_t kRunBytes = sizeof(WCRUN);
constexpr std::size_t kHandleBytes = sizeof(HGLYPH);
static_assert(kHeaderBytes == 16 && kRunBytes == 16 && kHandleBytes == 4);

// Both pointers are read and changed only under the lock; null means the set has not been made or
// has been freed.
struct GlyphSets {
  std::mutex lock;
  FD_GLYPHSET* default_set = nullptr;
  FD_GLYPHSET* double_byte = nullptr;
};

GlyphSets& Sets() {
  static GlyphSets s;
  return s;
}

}  // namespace

FD_GLYPHSET* CopyStoredGlyphSet(std::span<const std::uint8_t> stored) {
  vbytes::ByteReader r(stored);
  std::uint32_t size = 0, accel = 0, supported = 0, runs = 0;
  if (!r.u32(size) || !r.u32(accel) || !r.u32(supported) || !r.u32(runs) || runs == 0) return nullptr;
  if (!vbytes::in_bounds(stored.size(), kHeaderBytes, std::size_t{runs} * kRunBytes)) return nullptr;
  const std::size_t handles_at = kHeaderBytes + std::size_t{runs} * kRunBytes;
  std::size_t handles = 0;
  for (std::uint32_t i = 0; i < runs; ++i) {
    std::uint16_t first = 0, count = 0;
    // The 12 bytes passed over are the unused 4 and the stored 8-byte pointer, which has no
    // meaning in this process.
    if (!r.u16(first) || !r.u16(count) || !r.skip(12)) return nullptr;
    // A run may end at character 0xFFFF but not beyond: first 0xFFFF with count 1 passes, with
    // count 2 it fails.
    if (count == 0 || std::size_t{first} + count > 0x10000) return nullptr;
    handles += count;
  }
  if (!vbytes::in_bounds(stored.size(), handles_at, handles * kHandleBytes)) return nullptr;
  const std::size_t total = handles_at + handles * kHandleBytes;
  auto* gs = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(total), 0));
  if (!gs) return nullptr;
  std::memcpy(gs, stored.data(), total);
  // Size and glyph count come from the runs just walked and replace the stored header values,
  // which are read but not compared.
  gs->cjThis = static_cast<ULONG>(total);
  gs->cGlyphsSupported = static_cast<ULONG>(handles);
  auto* area = reinterpret_cast<HGLYPH*>(reinterpret_cast<std::uint8_t*>(gs) + handles_at);
  std::size_t k = 0;
  for (ULONG i = 0; i < gs->cRuns; ++i) {
    // Each run's handles follow those of the run before. With two runs of 3 and 5 characters the
    // area starts at byte 48, the runs point at handles 0 and 3, and the copy is 80 bytes long.
    gs->awcrun[i].phg = area + k;
    k += gs->awcrun[i].cGlyphs;
  }
  return gs;
}

bool CreateGlyphSets() {
  GlyphSets& g = Sets();
  std::lock_guard lock(g.lock);
  // A set already made is kept, so a repeated call neither leaks it nor replaces one in use.
  if (!g.default_set) g.default_set = EngComputeGlyphSet(0, 0, 256);
  return g.default_set != nullptr;
}

// The getters hand out these very pointers, so no caller may still use one when this runs.
void FreeGlyphSets() {
  GlyphSets& g = Sets();
  std::lock_guard lock(g.lock);
  if (g.default_set) EngFreeMem(g.default_set);
  if (g.double_byte) EngFreeMem(g.double_byte);
  g.default_set = g.double_byte = nullptr;
}

FD_GLYPHSET* DefaultGlyphSet() {
  GlyphSets& g = Sets();
  std::lock_guard lock(g.lock);
  return g.default_set;
}

FD_GLYPHSET* DoubleByteGlyphSet() {
  GlyphSets& g = Sets();
  std::lock_guard lock(g.lock);
  if (!g.double_byte) {
    ULONG size = 0;
    const void* res = EngFindResource(GetResourceModule(), kDoubleByteGlyphSetName, kDoubleByteGlyphSetType, &size);
    if (res) g.double_byte = CopyStoredGlyphSet({static_cast<const std::uint8_t*>(res), size});
  }
  return g.double_byte;
}

}  // namespace vorlgfx
