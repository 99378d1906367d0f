// Writing resource images, string blocks, dialog templates and the embedded
// C++ form.
#include <algorithm>
#include <array>
#include <cstdio>

#include "rc.h"
#include "vplat/bytes.h"
#include "vplat/modules.h"

namespace vorl::rc {
namespace rsrc = vplat::rsrc;
namespace {

// Lays resources out as one binary image: a header, a directory sorted by type, name and language,
// a pool of names, then the padded data. string_blocks and encode_dialog make the data of two
// kinds of resource, write_image arranges a whole set, and embedded_source prints a finished image
// as C++ text. The functions share no state; what one returns is handed on by the caller. Repeated
// resources and over-long texts end in a CompileError rather than being cut.
bool resource_less(const Resource& a, const Resource& b) {
  if (rsrc::key_less(a.type, b.type)) return true;
  if (rsrc::key_less(b.type, a.type)) return false;
  if (rsrc::key_less(a.name, b.name)) return true;
  if (rsrc::key_less(b.name, a.name)) return false;
  return a.language < b.language;
}

// Serves error messages only. Each UTF-16 unit outside ASCII becomes one question mark, so a
// surrogate pair shows as two.
std::string describe(const rsrc::ResourceKey& k) {
  if (k.is_id()) return std::to_string(k.id);
  std::string s;
  for (char16_t c : k.name) s += c < 0x80 ? static_cast<char>(c) : '?';
  return "\"" + s + "\"";
}

// The length prefix counts UTF-16 units, not bytes or characters. An empty text is written as
// length 0.
void text(vbytes::ByteWriter& w, std::u16string_view s) {
  if (s.size() > 0xFFFF) throw CompileError("text longer than 65535 characters");
  w.u16(static_cast<std::uint16_t>(s.size())).utf16(s);
}

// The first u16 tells a reader which form follows: the marker means an id comes next, any other
// value is the length of a text.
void text_or_id(vbytes::ByteWriter& w, const rsrc::TextOrId& v) {
  if (v.is_id()) {
    w.u16(rsrc::kOrdinalMarker).u16(v.id);
    return;
  }
  // A text whose length equals the marker would be read back as an id, so the limit here is one
  // lower than in text().
  if (v.text.size() >= rsrc::kOrdinalMarker) throw CompileError("text longer than 65534 characters");
  text(w, v.text);
}

void pad(Bytes& b) {
  while (b.size() % rsrc::kDataAlignment) b.push_back(0);
}

}  // namespace

// The list is taken by value so that it can be sorted. With duplicates refused the order is total,
// so the same resources give the same image whatever order they arrive in.
Bytes write_image(std::vector<Resource> resources) {
  std::sort(resources.begin(), resources.end(), resource_less);
  // Sorting has made equal resources neighbours, so comparing each one with its predecessor finds
  // every repeat.
  for (std::size_t i = 1; i < resources.size(); ++i) {
    const Resource& a = resources[i - 1];
    const Resource& b = resources[i];
    if (a.type == b.type && a.name == b.name && a.language == b.language)
      throw CompileError("resource " + describe(b.name) + " of type " + describe(b.type) + " in language " +
                         std::to_string(b.language) + " is given twice");
  }

  // Name pool: each distinct name once.
  Bytes pool;
  std::map<std::u16string, std::uint32_t> name_offsets;
  // Gives the u32 the directory stores for a key: the id itself, or the name's offset with
  // kNameFlag set. Offsets count from the start of the pool, not of the image, and a word used
  // both as type and as name shares one entry.
  auto pool_ref = [&](const rsrc::ResourceKey& k) -> std::uint32_t {
    if (k.is_id()) return k.id;
    auto it = name_offsets.find(k.name);
    if (it != name_offsets.end()) return it->second | rsrc::kNameFlag;
    if (k.name.empty() || k.name.size() > 0xFFFF) throw CompileError("bad resource name length");
    const auto off = static_cast<std::uint32_t>(pool.size());
    vbytes::ByteWriter w;
    w.u16(static_cast<std::uint16_t>(k.name.size())).utf16(k.name);
    pool.insert(pool.end(), w.buffer().begin(), w.buffer().end());
    name_offsets.emplace(k.name, off);
    return off | rsrc::kNameFlag;
  };
  // The references are made before the layout because they fill the pool, and the data offsets
  // depend on its final size. They stay in step with resources by index.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> refs;
  for (const Resource& r : resources) refs.emplace_back(pool_ref(r.type), pool_ref(r.name));
  pad(pool);

  // The offsets below agree with the padding at the end only while header and directory together
  // are a multiple of kDataAlignment.
  const std::size_t dir_size = resources.size() * rsrc::kEntrySize;
  const std::size_t pool_off = rsrc::kHeaderSize + dir_size;
  std::size_t data_off = pool_off + pool.size();
  std::vector<std::uint32_t> offsets;
  for (const Resource& r : resources) {
    offsets.push_back(static_cast<std::uint32_t>(data_off));
    // Rounds each size up to the alignment; were that 8, a resource of 13 bytes would take (13 +
    // 7) / 8 * 8 = 16.
    data_off += (r.data.size() + rsrc::kDataAlignment - 1) / rsrc::kDataAlignment * rsrc::kDataAlignment;
  }
  // The offsets were already narrowed to 32 bits in the loop. They only grow, so testing the final
  // end covers them all before anything is written.
  if (data_off > 0xFFFFFFFFull) throw CompileError("resources larger than 4 GB");

  // By now data_off is the end of the last padded resource, that is, the size of the whole image.
  // The fields written here must add up to kHeaderSize.
  vbytes::ByteWriter w;
  w.bytes(rsrc::kMagic, 4)
      .u16(rsrc::kVersion)
      .u16(static_cast<std::uint16_t>(rsrc::kHeaderSize))
      .u32(static_cast<std::uint32_t>(data_off))
      .u32(static_cast<std::uint32_t>(resources.size()))
      .u32(static_cast<std::uint32_t>(pool_off))
      .u32(static_cast<std::uint32_t>(pool.size()));
  // An entry records the true data size, without padding. Its fields must add up to kEntrySize, on
  // which pool_off was computed.
  for (std::size_t i = 0; i < resources.size(); ++i)
    w.u32(refs[i].first)
        .u32(refs[i].second)
        .u16(resources[i].language)
        .u16(0)
        .u32(offsets[i])
        .u32(static_cast<std::uint32_t>(resources[i].data.size()));
  w.bytes(pool);
  Bytes out = w.take();
  // The last resource is padded too, which makes the length match the total in the header.
  for (const Resource& r : resources) {
    out.insert(out.end(), r.data.begin(), r.data.end());
    pad(out);
  }
  return out;
}

std::string embedded_source(std::span<const std::uint8_t> image, std::string_view source_name) {
  std::string s;
  s += "// Resources compiled by vorl-rc from " + std::string(source_name) + "; generated, not edited.\n";
  s += "#include <cstdint>\n\n";
  // A const object at namespace scope has internal linkage in C++; these earlier extern
  // declarations give the two symbols external linkage and unmangled names.
  s += "extern \"C\" __attribute__((visibility(\"default\"))) const std::uint8_t " VPLAT_RESOURCE_BLOB_SYMBOL "[];\n";
  s += "extern \"C\" __attribute__((visibility(\"default\"))) const std::uint64_t " VPLAT_RESOURCE_SIZE_SYMBOL ";\n\n";
  s += "alignas(16) const std::uint8_t " VPLAT_RESOURCE_BLOB_SYMBOL "[" + std::to_string(image.size()) + "] = {";
  // One item such as " 0xff," is 6 characters plus the terminator, so 8 bytes are enough.
  char buf[8];
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (i % 16 == 0) s += "\n   ";
    std::snprintf(buf, sizeof buf, " 0x%02x,", image[i]);
    s += buf;
  }
  s += "\n};\n";
  s += "const std::uint64_t " VPLAT_RESOURCE_SIZE_SYMBOL " = " + std::to_string(image.size()) + ";\n";
  return s;
}

// Splits each id into a block and a slot. With 16 strings to a block, id 35 would go to slot 3 of
// block 2, stored under resource id 3.
std::vector<Resource> string_blocks(const std::map<std::uint16_t, std::u16string>& strings,
                                    std::uint16_t language) {
  // Indexing the map creates a block with all pointers null, which marks the unused slots. The
  // pointers refer into `strings`, so nothing is copied until the text is written.
  std::map<std::uint16_t, std::array<const std::u16string*, rsrc::kStringsPerBlock>> blocks;
  for (const auto& [id, str] : strings) blocks[static_cast<std::uint16_t>(id / rsrc::kStringsPerBlock)][id % rsrc::kStringsPerBlock] = &str;
  std::vector<Resource> out;
  for (const auto& [block, texts] : blocks) {
    vbytes::ByteWriter w;
    // Missing strings are written as empty texts, since a slot is found only by counting through
    // those before it.
    for (const std::u16string* t : texts) text(w, t ? std::u16string_view(*t) : std::u16string_view());
    Resource r;
    r.type.id = static_cast<std::uint16_t>(rsrc::ResourceType::kString);
    r.name.id = static_cast<std::uint16_t>(block + 1);
    r.language = language;
    r.data = w.take();
    out.push_back(std::move(r));
  }
  return out;
}

// Writes a fixed run of fields, then the variable texts, then the controls in their given order. A
// reader has to follow the same sequence, as no offsets are stored.
Bytes encode_dialog(const rsrc::DialogTemplate& d) {
  if (d.controls.size() > 0xFFFF) throw CompileError("more than 65535 controls in a dialog");
  vbytes::ByteWriter w;
  w.u32(d.style).u32(d.ex_style).u32(d.help_id);
  w.i16(d.x).i16(d.y).i16(d.cx).i16(d.cy);
  w.u16(static_cast<std::uint16_t>(d.controls.size()));
  if (d.font) {
    // Point size 0 is what a dialog without a font writes, so a real font may not use it.
    if (d.font->point_size == 0) throw CompileError("a dialog font needs a point size");
    w.u16(d.font->point_size).u16(d.font->weight).u8(d.font->italic).u8(d.font->charset);
  } else {
    // The font fields keep their place as zeros, and the face below becomes an empty text, so the
    // layout is the same with or without a font.
    w.u16(0).u16(0).u8(0).u8(0);
  }
  text_or_id(w, d.menu);
  text_or_id(w, d.window_class);
  text(w, d.caption);
  text(w, d.font ? std::u16string_view(d.font->face) : std::u16string_view());
  for (const auto& c : d.controls) {
    if (c.window_class.empty()) throw CompileError("a control needs a window class");
    if (c.creation_data.size() > 0xFFFF) throw CompileError("control creation data longer than 65535 bytes");
    w.u32(c.style).u32(c.ex_style).u32(c.help_id);
    w.i16(c.x).i16(c.y).i16(c.cx).i16(c.cy).u32(c.id);
    text_or_id(w, c.window_class);
    text_or_id(w, c.text);
    w.u16(static_cast<std::uint16_t>(c.creation_data.size())).bytes(c.creation_data);
  }
  return w.take();
}

}  // namespace vorl::rc
