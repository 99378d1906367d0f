// Version resources in the platform's block layout (vplat/resource_format.h).
#include "rc.h"
#include "vplat/bytes.h"

namespace vorl::rc {
namespace rsrc = vplat::rsrc;
namespace {

// Encodes a VersionInfo as one tree of nested blocks, built from the inside out: strings go into
// tables, tables into StringFileInfo, and that goes with VarFileInfo under the root. A block's
// length is known once its children are in it, so children are finished first and copied into
// their parent. Since each child starts at a multiple of 4 in its parent, the padding inside it
// stays right at any depth.
void pad(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

// One block: its header, key and value, then its children each at a 4-byte
// boundary. The length counts up to the end of the last child (or of the
// value), without padding after it.
Bytes block(std::u16string_view key, bool text, const Bytes& value, std::uint16_t value_length,
            const std::vector<Bytes>& children) {
  vbytes::ByteWriter w;
  // The first 0 holds the place of the length, which is patched into the first two bytes, low byte
  // first, once the block is complete.
  w.u16(0).u16(value_length).u16(text ? 1 : 0).utf16(key).u16(0);
  Bytes b = w.take();
  pad(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const Bytes& c : children) {
    pad(b);
    b.insert(b.end(), c.begin(), c.end());
  }
  // Checked before the length is stored, since 16 bits would silently drop the rest.
  if (b.size() > 0xFFFF) throw CompileError("version information longer than 65535 bytes");
  b[0] = static_cast<std::uint8_t>(b.size());
  b[1] = static_cast<std::uint8_t>(b.size() >> 8);
  return b;
}

Bytes text_value(std::u16string_view text) {
  vbytes::ByteWriter w;
  w.utf16(text).u16(0);
  return w.take();
}

std::u16string hex8(std::uint16_t language, std::uint16_t codepage) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  // Language 0x0409 with codepage 0x04B0 gives 0x040904B0, hence the key "040904B0".
  const std::uint32_t v = std::uint32_t{language} << 16 | codepage;
  std::u16string s;
  for (int shift = 28; shift >= 0; shift -= 4) s.push_back(kDigits[(v >> shift) & 0xF]);
  return s;
}

}  // namespace

Bytes encode_version(const VersionInfo& info) {
  // Version 1,2,3,4 becomes 0x00010002 here and 0x00030004 in ls.
  auto ms = [](const std::uint16_t (&v)[4]) { return std::uint32_t{v[0]} << 16 | v[1]; };
  auto ls = [](const std::uint16_t (&v)[4]) { return std::uint32_t{v[2]} << 16 | v[3]; };
  vbytes::ByteWriter fixed;
  fixed.u32(rsrc::kFixedFileInfoSignature)
      .u32(0x00010000)  // structure version 1.0
      .u32(ms(info.file_version))
      .u32(ls(info.file_version))
      .u32(ms(info.product_version))
      .u32(ls(info.product_version))
      .u32(0x3F)        // flags mask
      .u32(0)           // flags
      .u32(0x00040004)  // for 32-bit Windows NT
      .u32(info.file_type)
      .u32(info.file_subtype)
      .u32(0)
      .u32(0);

  std::vector<Bytes> tables;
  Bytes translations;
  for (const VersionInfo::Table& t : info.tables) {
    std::vector<Bytes> strings;
    for (const auto& [name, value] : t.values) {
      // Keeps size() + 1 within 16 bits: 65535 characters would wrap to a length of 0.
      if (value.size() >= 0xFFFF) throw CompileError("version text longer than 65534 characters");
      // A string's value length counts characters with the closing NUL, so "1.0" gives 4;
      // Translation below counts bytes.
      strings.push_back(block(name, true, text_value(value), static_cast<std::uint16_t>(value.size() + 1), {}));
    }
    tables.push_back(block(hex8(t.language, t.codepage), true, {}, 0, strings));
    vbytes::ByteWriter pair;
    pair.u16(t.language).u16(t.codepage);
    translations.insert(translations.end(), pair.buffer().begin(), pair.buffer().end());
  }
  std::vector<Bytes> children;
  // Without tables StringFileInfo is left out, while VarFileInfo is still written with an empty
  // Translation.
  if (!tables.empty()) children.push_back(block(u"StringFileInfo", true, {}, 0, tables));
  children.push_back(block(u"VarFileInfo", true, {},
                           0, {block(u"Translation", false, translations,
                                     static_cast<std::uint16_t>(translations.size()), {})}));
  return block(rsrc::kVersionRootKey, false, fixed.buffer(), static_cast<std::uint16_t>(rsrc::kFixedFileInfoSize),
               children);
}

}  // namespace vorl::rc
