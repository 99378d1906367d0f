// The downloaded-font cache.
#include "fonts/font_cache.h"

#include <span>

#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

// Keeps the fonts now on the printer in order of use and hands out the character codes of their
// glyphs. Finding or adding a font brings it to the front, so taking from the back drops the one
// idle longest. Removal drops the entry first and writes the operator afterwards, so the list
// shrinks even when the write fails.
std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

DownloadedFontEntry* FindDownloadedFont(DownloadedFontCache& cache, std::string_view name) {
  for (auto it = cache.fonts.begin(); it != cache.fonts.end(); ++it) {
    if (it->name != name) continue;
    // splice relinks the node without copying it, so pointers to entries stay valid.
    cache.fonts.splice(cache.fonts.begin(), cache.fonts, it);
    return &cache.fonts.front();
  }
  return nullptr;
}

DownloadedFontEntry& AddDownloadedFont(DownloadedFontCache& cache, FontKind kind, bool large,
                                       std::uint16_t capacity, std::string_view name, bool& present) {
  if (DownloadedFontEntry* e = FindDownloadedFont(cache, name)) {
    present = true;
    return *e;
  }
  present = false;
  DownloadedFontEntry e;
  e.name.assign(name.substr(0, kDownloadNameBytes));
  e.kind = kind;
  e.large = large;
  e.capacity = capacity;
  cache.fonts.push_front(std::move(e));
  return cache.fonts.front();
}

int AssignCharCode(DownloadedFontEntry& font, std::uint32_t glyph, bool& present) {
  const auto handle = static_cast<std::uint16_t>(glyph & 0xFFFF);
  if (auto it = font.codes.find(handle); it != font.codes.end()) {
    present = true;
    return it->second;
  }
  present = false;
  // Tested before a code is taken: a capacity of 1024 gives codes 0 to 1023, and the next new
  // glyph gets -1 with the entry unchanged.
  if (font.count >= font.capacity) return -1;
  const std::uint16_t code = font.count++;
  font.glyphs.push_back(handle);
  font.codes.emplace(handle, code);
  return code;
}

bool NeedsFreshFont(DownloadedFontCache& cache, std::string_view name, std::size_t n) {
  // `n` counts the whole run, glyphs that already have a code included. A fixed table with 1000
  // codes accepts a run of 23 but not one of 24.
  for (const DownloadedFontEntry& e : cache.fonts)
    if (e.name == name) {
      // A TrueType font's own table holds every glyph it has; a bitmap font's
      // table, sized by its first run, is sent anew when a run may overflow it.
      if (!e.large) return e.count + n > kFixedCodeTable - 1;
      return e.kind == FontKind::Bitmap && e.count + n > e.capacity;
    }
  return false;
}

int RemoveDownloadedFont(DownloadedFontCache& cache, XLWriter& w, std::string_view name) {
  for (auto it = cache.fonts.begin(); it != cache.fonts.end(); ++it) {
    if (it->name != name) continue;
    const std::string gone = std::move(it->name);
    cache.fonts.erase(it);
    return XLRemoveFont(w, Bytes(gone));
  }
  return -1;
}

int RemoveLeastRecentFont(DownloadedFontCache& cache, XLWriter& w) {
  if (cache.fonts.empty()) return -1;
  const std::string gone = std::move(cache.fonts.back().name);
  cache.fonts.pop_back();
  const int r = XLRemoveFont(w, Bytes(gone));
  if (cache.fonts.empty()) ResetTextState(w.cache);
  return r;
}

int RemoveAllDownloadedFonts(DownloadedFontCache& cache, XLWriter& w) {
  // Goes on after a failed write; each call drops one entry, so the loop ends.
  int r = 0;
  while (!cache.fonts.empty()) r |= RemoveLeastRecentFont(cache, w);
  return r;
}

void ResetFontCache(DownloadedFontCache& cache) { cache.fonts.clear(); }

}  // namespace vorlgfx
