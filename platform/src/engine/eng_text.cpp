// Glyph runs (STROBJ_ services), the engine's glyph sets, resources, memory
// and text conversion services.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/eng_objects.h"
#include "engine/glyph_set.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/modules.h"

namespace vplat::eng {
namespace {

Registry<STROBJ, GlyphRun>& runs() {
  static auto* r = new Registry<STROBJ, GlyphRun>;
  return *r;
}

// Code page 1252's characters at 0x80-0x9F (0 where it has none).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t byte_to_unicode(unsigned char b, int code_page, int acp) {
  if (b < 0x80) return b;
  // Code page 0 stands for the machine's ANSI code page. The 1252 table is tried first, even when
  // 1252 is that ANSI code page.
  if (code_page == 0) code_page = acp;
  // 0x80 becomes U+20AC, 0x81 becomes 0 for no character, and from 0xA0 on the code is the
  // character itself.
  if (code_page == 1252) return b < 0xA0 ? kCp1252High[b - 0x80] : b;
  if (code_page == acp) {
    const std::u16string u = ansi_to_utf16(std::string_view(reinterpret_cast<const char*>(&b), 1));
    // A byte that does not convert to exactly one character, such as a lead byte on its own,
    // counts as unmapped.
    return u.size() == 1 && u[0] != 0xFFFD ? u[0] : 0;
  }
  return b;  // Latin-1 for the code pages the engine has no table of
}

// Fills the glyph definitions of positions [from, to) of a run.
void fill_defs(GlyphRun& r, std::size_t from, std::size_t to, bool bits) {
  for (std::size_t i = from; i < to; ++i) {
    // defs runs parallel to positions, index for index.
    GLYPHDEF& d = r.defs[i];
    // A device font has no bitmaps to give.
    if (bits && !d.pgb && r.font && !(r.font->fo.flFontType & DEVICE_FONTTYPE)) {
      // Bitmaps are fetched when a batch is enumerated and kept in the definition, so a later pass
      // does not ask again. If the font has no data for the glyph, pgb stays null.
      if (GLYPHDATA* gd = r.font->glyph(r.positions[i].hg, true)) d.pgb = gd->gdf.pgb;
    }
    // Set for positions-only enumeration too. The pointer leads into defs, which must not
    // reallocate while a driver uses the batch.
    r.positions[i].pgdf = &d;
  }
}

BOOL enumerate(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos, bool bits) {
  GlyphRun* r = GlyphRun::of(pstro);
  if (!r || !pc || !ppgpos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::size_t n = r->positions.size();
  if (r->next >= n) {
    *pc = 0;
    *ppgpos = nullptr;
    return FALSE;
  }
  // A batch of 0 hands out the rest in one call. With a batch of 4 and 10 glyphs the calls give 4,
  // 4 and 2.
  const std::size_t count = r->batch ? std::min(r->batch, n - r->next) : n - r->next;
  fill_defs(*r, r->next, r->next + count, bits);
  *pc = static_cast<ULONG>(count);
  *ppgpos = r->positions.data() + r->next;
  r->next += count;
  // The final batch arrives together with FALSE, so the caller has to go by *pc and not by the
  // result alone.
  return r->next < n ? TRUE : FALSE;
}

}  // namespace

GlyphRun::GlyphRun() { runs().add(&so, this); }
GlyphRun::~GlyphRun() { runs().remove(&so); }
GlyphRun* GlyphRun::of(const STROBJ* so) { return runs().find(so); }

}  // namespace vplat::eng

using namespace vplat::eng;

extern "C" {

void WINAPI STROBJ_vEnumStart(STROBJ* pstro) {
  if (GlyphRun* r = GlyphRun::of(pstro)) r->next = 0;
}

BOOL WINAPI STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  VPLAT_FAIL_POINT("STROBJ_bEnum", ERROR_INVALID_PARAMETER, static_cast<BOOL>(DDI_ERROR));
  return enumerate(pstro, pc, ppgpos, true);
}

BOOL WINAPI STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  VPLAT_FAIL_POINT("STROBJ_bEnumPositionsOnly", ERROR_INVALID_PARAMETER, static_cast<BOOL>(DDI_ERROR));
  // No bitmaps are looked up, but a definition already filled by STROBJ_bEnum keeps its bitmap.
  return enumerate(pstro, pc, ppgpos, false);
}

DWORD WINAPI STROBJ_dwGetCodePage(STROBJ* pstro) {
  GlyphRun* r = GlyphRun::of(pstro);
  return r ? r->code_page : 0;
}

PVOID WINAPI EngAllocMem(ULONG fl, ULONG cjMemSize, ULONG) {
  VPLAT_FAIL_POINT("EngAllocMem", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (cjMemSize == 0) return nullptr;
  // Both branches use the C heap, so the block must go back through EngFreeMem, which calls free.
  // A request for zero bytes has already returned null without setting an error.
  return (fl & FL_ZERO_MEMORY) ? std::calloc(1, cjMemSize) : std::malloc(cjMemSize);
}

void WINAPI EngFreeMem(PVOID pv) { std::free(pv); }

FD_GLYPHSET* WINAPI EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
  VPLAT_FAIL_POINT("EngComputeGlyphSet", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  // The codes are single bytes, so the range must end by 256: first 32 with 224 characters is just
  // accepted.
  if (cChars <= 0 || nFirstChar < 0 || nFirstChar + cChars > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int acp = std::atoi(vplat::machine_fact("ACP").value_or("1252").c_str());
  // Characters in Unicode order; the handle of each is its code in the code page.
  std::vector<std::pair<char16_t, HGLYPH>> chars;
  for (int i = 0; i < cChars; ++i) {
    const char16_t u = byte_to_unicode(static_cast<unsigned char>(nFirstChar + i), nCodePage, acp);
    // 0 means no character, except for code 0 itself, which really maps to U+0000.
    if (u == 0 && nFirstChar + i != 0) continue;
    bool seen = false;
    for (const auto& c : chars) seen = seen || c.first == u;
    // When several codes give the same character the lowest code keeps it, because codes are
    // visited in ascending order.
    if (!seen) chars.push_back({u, static_cast<HGLYPH>(nFirstChar + i)});
  }
  // Characters are unique by now, so they alone decide the order. In code page 1252, U+00A0 with
  // handle 0xA0 comes before U+20AC with handle 0x80.
  std::sort(chars.begin(), chars.end());
  // Memory comes from EngAllocMem, so the glyph set is released with EngFreeMem.
  return vplat::eng::build_glyph_set(chars, GS_8BIT_HANDLES, [](std::size_t size) {
    return EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(size), 0);
  });
}

PVOID WINAPI EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
  VPLAT_FAIL_POINT("EngFindResource", ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
  // Cleared first, so that the failing returns below leave a size of 0.
  if (pulSize) *pulSize = 0;
  const auto module = static_cast<HMODULE>(h);
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(iName)),
                            MAKEINTRESOURCEW(static_cast<WORD>(iType)));
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(module, res);
  if (!data) return nullptr;
  if (pulSize) *pulSize = SizeofResource(module, res);
  // The pointer leads into the loaded module. It is not to be freed and is valid while the module
  // stays loaded.
  return LockResource(data);
}

void WINAPI EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                   PULONG BytesInMultiByteString, PWSTR UnicodeString, ULONG BytesInUnicodeString) {
  // The input length is in bytes and is halved to characters; a null string is converted as an
  // empty one.
  const std::string s = vplat::utf16_to_ansi(
      std::u16string_view(UnicodeString ? UnicodeString : u"", UnicodeString ? BytesInUnicodeString / 2 : 0));
  // Output that does not fit is cut off, and no terminating zero is added.
  const ULONG n = static_cast<ULONG>(std::min<std::size_t>(s.size(), MaxBytesInMultiByteString));
  if (MultiByteString && n) std::memcpy(MultiByteString, s.data(), n);
  // The count is reported even without an output buffer, and it is still capped by the maximum.
  if (BytesInMultiByteString) *BytesInMultiByteString = n;
}

void WINAPI EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                                   PULONG BytesInUnicodeString, PCHAR MultiByteString, ULONG BytesInMultiByteString) {
  const std::u16string u =
      vplat::ansi_to_utf16(std::string_view(MultiByteString ? MultiByteString : "", MultiByteString ? BytesInMultiByteString : 0));
  // The maximum is in bytes: 7 bytes leave room for 3 whole characters.
  const ULONG n = static_cast<ULONG>(std::min<std::size_t>(u.size(), MaxBytesInUnicodeString / 2));
  if (UnicodeString && n) std::memcpy(UnicodeString, u.data(), n * 2);
  if (BytesInUnicodeString) *BytesInUnicodeString = n * 2;
}

}  // extern "C"
