// The TrueType reader: table directory, collection members, glyph locations,
// horizontal metrics and composite components.
#include "fonts/truetype.h"

#include <algorithm>
#include <string>

#include "vplat/bytes.h"

namespace vorlgfx {
namespace {

using vbytes::ByteReader;

constexpr std::uint16_t kNameFullName = 4;
constexpr std::uint16_t kPlatformWindows = 3;

// Composite glyph flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;

bool Known(std::uint32_t tag) {
  return std::find(std::begin(kKnownTrueTypeTags), std::end(kKnownTrueTypeTags), tag) != std::end(kKnownTrueTypeTags);
}

// Reads the table directory at `at`; every record must lie inside the file.
bool ReadDirectory(std::span<const std::uint8_t> file, std::size_t at, std::uint32_t& version,
                   std::vector<TrueTypeTable>& all) {
  ByteReader r(file);
  std::uint16_t count = 0;
  if (!r.seek(at) || !r.u32be(version) || !r.u16be(count) || !r.skip(6)) return false;
  all.clear();
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint32_t tag = 0, sum = 0, off = 0, len = 0;
    if (!r.u32be(tag) || !r.u32be(sum) || !r.u32be(off) || !r.u32be(len)) return false;
    // Table offsets count from the start of the file, for a collection member too, so the whole
    // file is passed in and not a part beginning at `at`.
    if (!vbytes::in_bounds(file.size(), off, len)) return false;
    // The table is a view, not a copy: the file's bytes must outlive every TrueTypeFont read from
    // them.
    all.push_back({tag, file.subspan(off, len)});
  }
  return true;
}

const TrueTypeTable* FindIn(const std::vector<TrueTypeTable>& tables, std::uint32_t tag) {
  // When a tag occurs twice, the first in directory order wins.
  for (const TrueTypeTable& t : tables)
    if (t.tag == tag) return &t;
  return nullptr;
}

// Whether the 'name' table holds a Windows full name equal to `face`.
bool HasFullName(const TrueTypeTable* name, std::u16string_view face) {
  if (!name) return false;
  ByteReader r(name->data);
  std::uint16_t format = 0, count = 0, strings = 0;
  if (!r.u16be(format) || !r.u16be(count) || !r.u16be(strings)) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t platform = 0, encoding = 0, language = 0, id = 0, length = 0, offset = 0;
    if (!r.u16be(platform) || !r.u16be(encoding) || !r.u16be(language) || !r.u16be(id) || !r.u16be(length) ||
        !r.u16be(offset))
      return false;
    // The record's length is in bytes and the face in UTF-16 units, so a face of 5 characters
    // needs a length of 10. The comparison below is exact, including case.
    if (platform != kPlatformWindows || id != kNameFullName || length != 2 * face.size()) continue;
    ByteReader s(name->data);
    // A string outside the table rules out this record only; a record that is itself cut short
    // ends the search.
    if (!s.seek(std::size_t{strings} + offset)) continue;
    bool equal = true;
    for (char16_t c : face) {
      std::uint16_t u = 0;
      if (!s.u16be(u) || u != c) {
        equal = false;
        break;
      }
    }
    if (equal) return true;
  }
  return false;
}

}  // namespace

const TrueTypeTable* TrueTypeFont::Find(std::uint32_t tag) const { return FindIn(tables, tag); }

int ReadTrueTypeTables(std::span<const std::uint8_t> file, std::u16string_view face, TrueTypeFont& out) {
  // The result is filled step by step, so after -1 it may be partly set and must not be used.
  out = TrueTypeFont{};
  ByteReader r(file);
  std::uint32_t first = 0;
  if (!r.u32be(first)) return -1;
  std::vector<TrueTypeTable> all;
  std::uint32_t version = 0;
  if (first == kCollectionTag) {
    if (!face.empty() && face.front() == u'@') face.remove_prefix(1);
    std::uint32_t members = 0;
    if (!r.skip(4) || !r.u32be(members)) return -1;
    bool found = false;
    for (std::uint32_t i = 0; i < members && !found; ++i) {
      std::uint32_t at = 0;
      if (!r.u32be(at)) return -1;
      std::vector<TrueTypeTable> tables;
      // A member with an unreadable directory or another name is passed over, while an offset list
      // that ends early fails the whole file.
      if (ReadDirectory(file, at, version, tables) && HasFullName(FindIn(tables, TrueTypeTag("name")), face)) {
        all = std::move(tables);
        found = true;
      }
    }
    if (!found) return -1;
    out.sfnt_version = kCollectionTag;
  } else {
    if (!ReadDirectory(file, 0, version, all)) return -1;
    out.sfnt_version = version;
  }
  for (const TrueTypeTable& t : all)
    if (Known(t.tag)) out.tables.push_back(t);
  const TrueTypeTable* maxp = out.Find(TrueTypeTag("maxp"));
  const TrueTypeTable* hhea = out.Find(TrueTypeTag("hhea"));
  const TrueTypeTable* head = out.Find(TrueTypeTag("head"));
  if (!maxp || !hhea || !head) return -1;
  // Outlines of another kind (CFF) cannot travel as TrueType glyphs.
  if (!out.Find(TrueTypeTag("glyf")) || !out.Find(TrueTypeTag("loca"))) return -1;
  ByteReader m(maxp->data), h(hhea->data), d(head->data);
  // Byte 4 of 'maxp' holds the glyph count, byte 34 of 'hhea' the number of full metrics and byte
  // 50 of 'head' the 'loca' format.
  if (!m.seek(4) || !m.u16be(out.num_glyphs) || !h.seek(34) || !h.u16be(out.num_hmetrics) || !d.seek(50) ||
      !d.u16be(out.index_to_loc_format))
    return -1;
  // The sizes must agree with the tables they size.
  if (out.num_glyphs == 0 || out.num_hmetrics == 0 || out.num_hmetrics > out.num_glyphs) return -1;
  if (const TrueTypeTable* loca = out.Find(TrueTypeTag("loca"))) {
    const std::size_t entry = out.index_to_loc_format ? 4 : 2;
    // One entry more than there are glyphs, because a glyph ends where the next begins: 3 glyphs
    // in the 2-byte format need 4 entries, 8 bytes.
    if (loca->data.size() / entry < std::size_t{out.num_glyphs} + 1) return -1;
  }
  if (const TrueTypeTable* hmtx = out.Find(TrueTypeTag("hmtx"))) {
    // Full metrics take 4 bytes and the remaining glyphs store a 2-byte bearing only: 10 glyphs
    // with 3 full metrics need 12 + 14 = 26 bytes. A font without 'hmtx' still passes here, and
    // HorizontalMetrics then returns false for it.
    const std::size_t need = 4u * out.num_hmetrics + 2u * (out.num_glyphs - out.num_hmetrics);
    if (hmtx->data.size() < need) return -1;
  }
  return 0;
}

bool FindGlyph(const TrueTypeFont& font, std::uint16_t glyph, std::span<const std::uint8_t>& out) {
  const TrueTypeTable* loca = font.Find(TrueTypeTag("loca"));
  const TrueTypeTable* glyf = font.Find(TrueTypeTag("glyf"));
  if (!loca || !glyf || glyph >= font.num_glyphs) return false;
  ByteReader r(loca->data);
  std::uint32_t from = 0, to = 0;
  if (font.index_to_loc_format) {
    if (!r.seek(4u * glyph) || !r.u32be(from) || !r.u32be(to)) return false;
  } else {
    std::uint16_t a = 0, b = 0;
    if (!r.seek(2u * glyph) || !r.u16be(a) || !r.u16be(b)) return false;
    // The short format stores offsets halved: entries 10 and 25 mean bytes 20 to 50, a glyph of 30
    // bytes.
    from = 2u * a;
    to = 2u * b;
  }
  // The order test comes first because `to - from` is unsigned and would wrap. Equal offsets pass
  // and give an empty span.
  if (to < from || !vbytes::in_bounds(glyf->data.size(), from, to - from)) return false;
  out = glyf->data.subspan(from, to - from);
  return true;
}

bool HorizontalMetrics(const TrueTypeFont& font, std::uint16_t glyph, std::uint16_t& advance, std::int16_t& lsb) {
  const TrueTypeTable* hmtx = font.Find(TrueTypeTag("hmtx"));
  if (!hmtx || font.num_hmetrics == 0) return false;
  ByteReader r(hmtx->data);
  std::uint16_t raw_lsb = 0;
  if (glyph < font.num_hmetrics || font.num_hmetrics == font.num_glyphs) {
    if (!r.seek(4u * glyph) || !r.u16be(advance) || !r.u16be(raw_lsb)) return false;
  } else {
    // Glyphs past the full metrics share the last one's advance and have their own bearing after
    // them. With 3 full metrics, glyph 5 takes its advance from byte 8 and its bearing from byte
    // 12 + 4 = 16.
    if (!r.seek(4u * (font.num_hmetrics - 1u)) || !r.u16be(advance)) return false;
    if (!r.seek(4u * font.num_hmetrics + 2u * (glyph - font.num_hmetrics)) || !r.u16be(raw_lsb)) return false;
  }
  lsb = static_cast<std::int16_t>(raw_lsb);
  return true;
}

bool CompositeComponents(std::span<const std::uint8_t> glyph, std::vector<std::uint16_t>& out) {
  out.clear();
  ByteReader r(glyph);
  std::uint16_t contours = 0;
  if (glyph.empty()) return true;
  if (!r.u16be(contours)) return false;
  if (static_cast<std::int16_t>(contours) >= 0) return true;
  // The bounding box, four 16-bit values, stands between the contour count and the first
  // component.
  if (!r.skip(8)) return false;
  std::uint16_t flags = 0;
  do {
    std::uint16_t index = 0;
    if (!r.u16be(flags) || !r.u16be(index)) return false;
    // Sizes the rest of the record, the two arguments and an optional transform, only to step over
    // it. Flags 0x0029 mean word arguments, one scale and a further component: 4 + 2 = 6 bytes are
    // skipped and the loop goes on. Each pass consumes bytes, so a flag that is set every time
    // ends in a failed read.
    std::size_t skip = (flags & kArgsAreWords) ? 4 : 2;
    if (flags & kHaveScale) skip += 2;
    else if (flags & kHaveXYScale) skip += 4;
    else if (flags & kHaveTwoByTwo) skip += 8;
    if (!r.skip(skip)) return false;
    out.push_back(index);
  } while (flags & kMoreComponents);
  return true;
}

namespace {

// Depth-first walk with two lists: `path` holds the glyphs from the root down to the current one,
// `out` every component found so far. A false result leaves `path` unpopped, as the whole walk is
// given up.
bool Close(const TrueTypeFont& font, std::uint16_t glyph, int depth, std::vector<std::uint16_t>& path,
           std::vector<std::uint16_t>& out) {
  // The root has depth 0, so components down to level 8 are accepted and level 9 fails.
  if (depth > kMaxComponentDepth) return false;
  std::span<const std::uint8_t> data;
  if (!FindGlyph(font, glyph, data)) return false;
  std::vector<std::uint16_t> parts;
  if (!CompositeComponents(data, parts)) return false;
  path.push_back(glyph);
  for (std::uint16_t c : parts) {
    // Must precede the test below: a component on the path is also in `out`, so a reference back
    // to it would otherwise be skipped as already known and the cycle accepted.
    if (std::find(path.begin(), path.end(), c) != path.end()) return false;  // a cycle
    if (std::find(out.begin(), out.end(), c) != out.end()) continue;
    out.push_back(c);
    if (!Close(font, c, depth + 1, path, out)) return false;
  }
  path.pop_back();
  return true;
}

}  // namespace

// The glyph itself is not put in the list. After false the list may hold the components met before
// the failure.
bool ComponentClosure(const TrueTypeFont& font, std::uint16_t glyph, std::vector<std::uint16_t>& out) {
  out.clear();
  std::vector<std::uint16_t> path;
  return Close(font, glyph, 0, path, out);
}

std::uint32_t TrueTypeChecksum(std::span<const std::uint8_t> data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    // Missing bytes of the last word count as zero: 01 02 03 04 05 gives 0x01020304 + 0x05000000 =
    // 0x06020304. The sum wraps modulo 2^32.
    for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? data[i + k] : 0u);
    sum += word;
  }
  return sum;
}

}  // namespace vorlgfx
