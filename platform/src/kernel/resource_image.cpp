// Reading resource images: the directory, string blocks, dialog templates and
// icon groups. Every offset and length is checked before it is used.
#include <algorithm>

#include "vplat/bytes.h"
#include "vplat/resource_format.h"

namespace vplat::rsrc {
namespace {

void set_error(std::string* error, const char* what) {
  if (error) *error = what;
}

// A name in the pool: u16 length, then the units.
bool read_pool_name(std::span<const std::uint8_t> pool, std::uint32_t offset, std::u16string& out) {
  vbytes::ByteReader r(pool);
  std::uint16_t len = 0;
  // Dividing the bytes left, not doubling the length, tests whether the text fits: a length of 5
  // with 9 bytes left gives 4 < 5 and is refused before anything is reserved. An empty name is
  // refused too.
  if (!r.seek(offset) || !r.u16(len) || len == 0 || r.remaining() / 2 < len) return false;
  out.clear();
  out.reserve(len);
  for (std::uint16_t i = 0; i < len; ++i) {
    std::uint16_t u = 0;
    if (!r.u16(u)) return false;
    // The compiler stores names in upper case; anything else is not ours.
    if (u >= 'a' && u <= 'z') return false;
    out.push_back(static_cast<char16_t>(u));
  }
  return true;
}

bool read_key(std::span<const std::uint8_t> pool, std::uint32_t raw, ResourceKey& key) {
  key = ResourceKey{};
  // With the flag set, the other bits are an offset into the name pool, not into the image.
  // Without it the whole value is the id, and only 1 to 0xFFFF is accepted.
  if (raw & kNameFlag) return read_pool_name(pool, raw & ~kNameFlag, key.name);
  if (raw == 0 || raw > 0xFFFF) return false;
  key.id = static_cast<std::uint16_t>(raw);
  return true;
}

// Same layout as a pool name, but read where the reader stands, and both an empty text and lower
// case are allowed.
bool read_text(vbytes::ByteReader& r, std::u16string& out) {
  std::uint16_t len = 0;
  if (!r.u16(len) || r.remaining() / 2 < len) return false;
  out.clear();
  out.reserve(len);
  for (std::uint16_t i = 0; i < len; ++i) {
    std::uint16_t u = 0;
    if (!r.u16(u)) return false;
    out.push_back(static_cast<char16_t>(u));
  }
  return true;
}

bool read_text_or_id(vbytes::ByteReader& r, TextOrId& out) {
  out = TextOrId{};
  std::uint16_t first = 0;
  // The first unit is only peeked at. If it is not the marker it is the length of a text, and
  // read_text must still find it unread.
  if (!r.peek_at(r.pos(), first)) return false;
  if (first == kOrdinalMarker) {
    std::uint16_t id = 0;
    if (!r.skip(2) || !r.u16(id) || id == 0) return false;
    out.id = id;
    return true;
  }
  return read_text(r, out.text);
}

}  // namespace

// Ids sort before names, ids by number and names by code unit. parse_image demands this order and
// the binary search over a module's directory relies on it, so a change here must suit both.
bool key_less(const ResourceKey& a, const ResourceKey& b) {
  if (a.is_id() != b.is_id()) return a.is_id();
  if (a.is_id()) return a.id < b.id;
  return a.name < b.name;
}

// Names are copied into the entries, but each entry's data is a view into the image, so the image
// must outlive the result. The first bad field refuses the whole image; no partial list is
// returned.
std::optional<std::vector<ResourceEntry>> parse_image(std::span<const std::uint8_t> image, std::string* error) {
  vbytes::ByteReader r(image);
  std::span<const std::uint8_t> magic;
  std::uint16_t version = 0, header_size = 0;
  std::uint32_t total = 0, count = 0, pool_off = 0, pool_size = 0;
  if (!r.bytes(4, magic) || !r.u16(version) || !r.u16(header_size) || !r.u32(total) || !r.u32(count) ||
      !r.u32(pool_off) || !r.u32(pool_size)) {
    set_error(error, "resource image shorter than its header");
    return std::nullopt;
  }
  if (!std::equal(magic.begin(), magic.end(), std::begin(kMagic))) {
    set_error(error, "not a resource image");
    return std::nullopt;
  }
  if (version != kVersion || header_size != kHeaderSize) {
    set_error(error, "unknown resource image version");
    return std::nullopt;
  }
  if (total != image.size()) {
    set_error(error, "resource image size does not match its header");
    return std::nullopt;
  }
  // Dividing the space left avoids a product of count and entry size that could overflow, and it
  // bounds the reserve below by the real size of the image.
  if (count > (image.size() - kHeaderSize) / kEntrySize) {
    set_error(error, "resource directory runs past the end");
    return std::nullopt;
  }
  if (!vbytes::in_bounds(image.size(), pool_off, pool_size)) {
    set_error(error, "name pool runs past the end");
    return std::nullopt;
  }
  const auto pool = image.subspan(pool_off, pool_size);

  std::vector<ResourceEntry> entries;
  entries.reserve(count);
  // The reader already stands just past the last header field, and the entries are read on from
  // there.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t type = 0, name = 0, offset = 0, size = 0;
    std::uint16_t language = 0, reserved = 0;
    if (!r.u32(type) || !r.u32(name) || !r.u16(language) || !r.u16(reserved) || !r.u32(offset) ||
        !r.u32(size)) {
      set_error(error, "resource directory cut short");
      return std::nullopt;
    }
    ResourceEntry e;
    e.language = language;
    if (reserved != 0 || !read_key(pool, type, e.type) || !read_key(pool, name, e.name)) {
      set_error(error, "bad resource directory entry");
      return std::nullopt;
    }
    // The alignment is measured from the start of the image. string_in_block hands text out in
    // place and relies on it.
    if (offset % kDataAlignment != 0 || !vbytes::in_bounds(image.size(), offset, size)) {
      set_error(error, "resource data outside the image");
      return std::nullopt;
    }
    e.data = image.subspan(offset, size);
    if (!entries.empty()) {
      const ResourceEntry& p = entries.back();
      // Entries must rise strictly by type, then name, then language. A duplicate fails because
      // none of the comparisons holds; so does language 0 placed after 0x0409 under the same type
      // and name.
      const bool rising = key_less(p.type, e.type) ||
                          (p.type == e.type && (key_less(p.name, e.name) ||
                                                (p.name == e.name && p.language < e.language)));
      if (!rising) {
        set_error(error, "resource directory out of order or with a duplicate");
        return std::nullopt;
      }
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

// The strings lie back to back with no table of offsets, so reaching index 2 means stepping over
// strings 0 and 1. An unused place still has its length of 0 and yields an empty view, whereas
// nullopt means a bad index or a damaged block. The view points into the block.
std::optional<std::u16string_view> string_in_block(std::span<const std::uint8_t> block, unsigned index) {
  if (index >= kStringsPerBlock) return std::nullopt;
  vbytes::ByteReader r(block);
  for (unsigned i = 0;; ++i) {
    std::uint16_t len = 0;
    if (!r.u16(len)) return std::nullopt;
    std::span<const std::uint8_t> units;
    if (!r.bytes(std::size_t{len} * 2, units)) return std::nullopt;
    if (i == index) {
      // Resource data starts 4-aligned and every unit is 2 bytes, so the
      // text can be handed out in place.
      if (reinterpret_cast<std::uintptr_t>(units.data()) % alignof(char16_t) != 0) return std::nullopt;
      return std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), len);
    }
  }
}

std::u16string_view control_class_name(std::uint16_t id) {
  switch (static_cast<ControlClass>(id)) {
    case ControlClass::kButton: return u"Button";
    case ControlClass::kEdit: return u"Edit";
    case ControlClass::kStatic: return u"Static";
    case ControlClass::kListBox: return u"ListBox";
    case ControlClass::kScrollBar: return u"ScrollBar";
    case ControlClass::kComboBox: return u"ComboBox";
  }
  // An id outside the list falls through the switch and gets an empty name.
  return {};
}

// Texts and creation data are copied, so the template does not depend on the input afterwards. Any
// field cut short refuses the whole dialog.
std::optional<DialogTemplate> parse_dialog(std::span<const std::uint8_t> data) {
  vbytes::ByteReader r(data);
  DialogTemplate d;
  std::uint16_t count = 0, point_size = 0, weight = 0;
  std::uint8_t italic = 0, charset = 0;
  if (!r.u32(d.style) || !r.u32(d.ex_style) || !r.u32(d.help_id) || !r.i16(d.x) || !r.i16(d.y) ||
      !r.i16(d.cx) || !r.i16(d.cy) || !r.u16(count) || !r.u16(point_size) || !r.u16(weight) ||
      !r.u8(italic) || !r.u8(charset))
    return std::nullopt;
  std::u16string face;
  // The face name is present even when the point size is 0. It must be read regardless, or the
  // first control would be read from the wrong place.
  if (!read_text_or_id(r, d.menu) || !read_text_or_id(r, d.window_class) || !read_text(r, d.caption) ||
      !read_text(r, face))
    return std::nullopt;
  if (point_size > kMaxDialogPointSize) return std::nullopt;
  // A point size of 0 means the dialog names no font; the weight, italic, charset and face read
  // above are then dropped.
  if (point_size != 0) d.font = DialogFont{point_size, weight, italic, charset, std::move(face)};
  // Each control needs at least its fixed part: a count the data cannot
  // hold is refused before anything is reserved.
  if (count > r.remaining() / kControlFixedSize) return std::nullopt;
  d.controls.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    DialogControl c;
    std::uint16_t data_size = 0;
    std::span<const std::uint8_t> extra;
    if (!r.u32(c.style) || !r.u32(c.ex_style) || !r.u32(c.help_id) || !r.i16(c.x) || !r.i16(c.y) ||
        !r.i16(c.cx) || !r.i16(c.cy) || !r.u32(c.id) || !read_text_or_id(r, c.window_class) ||
        !read_text_or_id(r, c.text) || !r.u16(data_size) || !r.bytes(data_size, extra))
      return std::nullopt;
    // A control without a class cannot be created, while an empty text is acceptable.
    if (c.window_class.empty()) return std::nullopt;
    c.creation_data.assign(extra.begin(), extra.end());
    d.controls.push_back(std::move(c));
  }
  // Bytes left over mean the count and the data disagree, so the template is refused, not cut
  // short.
  if (!r.at_end()) return std::nullopt;
  return d;
}

std::optional<std::vector<IconDirEntry>> parse_icon_group(std::span<const std::uint8_t> data) {
  vbytes::ByteReader r(data);
  std::uint16_t reserved = 0, type = 0, count = 0;
  // Type 1 marks icons; a cursor group carries 2 and is refused.
  if (!r.u16(reserved) || !r.u16(type) || !r.u16(count) || reserved != 0 || type != 1) return std::nullopt;
  std::vector<IconDirEntry> out;
  // A count of 0 gives an empty list, not a failure. Bytes after the last entry are not looked at.
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint8_t w = 0, h = 0, colours = 0, zero = 0;
    std::uint16_t planes = 0;
    IconDirEntry e;
    if (!r.u8(w) || !r.u8(h) || !r.u8(colours) || !r.u8(zero) || !r.u16(planes) || !r.u16(e.bit_count) ||
        !r.u32(e.bytes) || !r.u16(e.icon_id))
      return std::nullopt;
    // A byte cannot hold 256, so the format writes it as 0: a stored 48 stays 48 and a stored 0
    // becomes 256.
    e.width = w ? w : 256;
    e.height = h ? h : 256;
    if (e.icon_id == 0) return std::nullopt;
    out.push_back(e);
  }
  return out;
}

}  // namespace vplat::rsrc
