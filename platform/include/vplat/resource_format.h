// The resource module format of the stand-in, shared by the resource compiler
// (which writes it) and the loader (which reads it), and the decoders of the
// resource kinds whose layout is ours (dialog templates) or the platform's
// (string blocks, packed DIBs, icon directories, version information).
//
// All numbers are little-endian. A resource image is:
//
//   header (24 bytes)
//     0  u8[4]  magic "VRES"
//     4  u16    format version (1)
//     6  u16    header size (24)
//     8  u32    total size of the image in bytes
//    12  u32    entry count
//    16  u32    name pool offset
//    20  u32    name pool size in bytes
//   directory at offset 24: entry count x 20 bytes, in strictly rising order
//   of (type, name, language), ids before names, names by their upper-case
//   text
//     0  u32    type: an id (1..0xFFFF), or 0x80000000 | offset in the name pool
//     4  u32    name: the same
//     8  u16    language
//    10  u16    reserved (0)
//    12  u32    data offset from the image start (a multiple of 4)
//    16  u32    data size
//   name pool: names as u16 length (1..0xFFFF) and that many UTF-16 units,
//   upper case
//   resource data
//
// A resource module file is one image. A module built as an ELF library
// embeds one image under VPLAT_RESOURCE_BLOB_SYMBOL, with its size under
// VPLAT_RESOURCE_SIZE_SYMBOL (see modules.h).
//
// This header is the stand-in's own service interface, for the platform's
// parts, the resource compiler and tests; deliverables never include it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vplat/types.h"

namespace vplat::rsrc {

inline constexpr std::uint8_t kMagic[4] = {'V', 'R', 'E', 'S'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kEntrySize = 20;
inline constexpr std::uint32_t kNameFlag = 0x80000000u;
inline constexpr std::size_t kDataAlignment = 4;

// Strings are kept in blocks of 16: block b (an RT_STRING resource named
// b + 1) holds ids 16 b .. 16 b + 15, each as u16 length and its UTF-16 units.
inline constexpr unsigned kStringsPerBlock = 16;

// Numbered resource types.
enum class ResourceType : std::uint16_t {
  kCursor = 1,
  kBitmap = 2,
  kIcon = 3,
  kMenu = 4,
  kDialog = 5,
  kString = 6,
  kRcData = 10,
  kGroupIcon = 14,
  kVersion = 16,
  kManifest = 24,
};

// A resource type or name: a number or an upper-case text.
struct ResourceKey {
  std::uint16_t id = 0;   // non-zero for a number
  std::u16string name;    // for a text (id 0)

  bool is_id() const { return id != 0; }
  friend bool operator==(const ResourceKey&, const ResourceKey&) = default;
};
// The directory order: numbers first, by value; then texts, by their units.
VPLAT_API bool key_less(const ResourceKey& a, const ResourceKey& b);

// One directory entry of a parsed image, with its data in the image.
struct ResourceEntry {
  ResourceKey type;
  ResourceKey name;
  std::uint16_t language = 0;
  std::span<const std::uint8_t> data;
};

// Parses a resource image: every offset and length checked, the directory's
// order and the names verified. nullopt for anything out of place (`error`
// says what).
VPLAT_API std::optional<std::vector<ResourceEntry>> parse_image(std::span<const std::uint8_t> image,
                                                                 std::string* error = nullptr);

// String `index` (0..15) of a string block; nullopt when the block is cut
// short. An absent string is an empty one.
VPLAT_API std::optional<std::u16string_view> string_in_block(std::span<const std::uint8_t> block,
                                                             unsigned index);

// ---------------------------------------------------------------- dialogs

// The dialog template layout (RT_DIALOG), ours:
//
//    0  u32  style            4  u32  extended style     8  u32 help id
//   12  i16  x  14 i16 y  16 i16 cx  18 i16 cy (dialog units)
//   20  u16  control count
//   22  u16  font point size (0: no font)
//   24  u16  font weight     26  u8 italic   27  u8 character set
//   28  menu (text-or-id), window class (text-or-id), caption (text),
//       font face (text)
//   then each control:
//        u32 style, u32 extended style, u32 help id,
//        i16 x, y, cx, cy, u32 id,
//        window class (text-or-id), text (text-or-id),
//        u16 creation data size and its bytes
//
// text: u16 length and that many UTF-16 units. text-or-id: u16 0xFFFF and a
// u16 id, else a text; an empty text means none.
inline constexpr std::uint16_t kOrdinalMarker = 0xFFFF;
inline constexpr std::size_t kDialogFixedSize = 28;
inline constexpr std::size_t kControlFixedSize = 24;

// The predefined window classes that a control names by id.
enum class ControlClass : std::uint16_t {
  kButton = 0x0080,
  kEdit = 0x0081,
  kStatic = 0x0082,
  kListBox = 0x0083,
  kScrollBar = 0x0084,
  kComboBox = 0x0085,
};
// The class name of a predefined class ("Button", "Edit", ...); empty for
// any other id.
VPLAT_API std::u16string_view control_class_name(std::uint16_t id);

// A text, or a number where the platform allows one (class atom, resource id
// of a picture, menu id).
struct TextOrId {
  std::uint16_t id = 0;  // non-zero: a number
  std::u16string text;
  bool is_id() const { return id != 0; }
  bool empty() const { return id == 0 && text.empty(); }
};

struct DialogFont {
  std::uint16_t point_size = 0;
  std::uint16_t weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t charset = 0;
  std::u16string face;
};

struct DialogControl {
  DWORD style = 0;
  DWORD ex_style = 0;
  DWORD help_id = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  TextOrId window_class;
  TextOrId text;
  std::vector<std::uint8_t> creation_data;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD ex_style = 0;
  DWORD help_id = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  TextOrId menu;
  TextOrId window_class;
  std::u16string caption;
  std::optional<DialogFont> font;
  std::vector<DialogControl> controls;
};

// The largest font a dialog template may name: no dialog shows text an
// inch high, and text far larger only costs time to measure and draw.
inline constexpr std::uint16_t kMaxDialogPointSize = 72;

// Reads a dialog template; nullopt when it is cut short, has bytes left
// over or names a font larger than kMaxDialogPointSize.
VPLAT_API std::optional<DialogTemplate> parse_dialog(std::span<const std::uint8_t> data);

// ---------------------------------------------------------------- pictures

// A decoded DIB: rows top-down, pixels 0xAARRGGBB (A: the fourth byte of a
// 32-bit DIB, else 0xFF). `monochrome` for a 1-bit picture whose colours are black and
// white.
struct DibImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bit_count = 0;
  bool monochrome = false;
  std::vector<std::uint32_t> pixels;
};

// Decodes a packed DIB (BITMAPINFOHEADER or BITMAPCOREHEADER, colour table,
// bits; 1, 4, 8, 16, 24 or 32 bits per pixel, BI_RGB or BI_BITFIELDS).
// An icon image's header gives twice the icon's height: with `icon_image`
// only the upper half is the picture, and `mask_out` receives the 1-bit mask
// that follows the colour bits (one byte per pixel, 1 = the screen shows
// through). nullopt for anything cut short or unsupported.
VPLAT_API std::optional<DibImage> decode_dib(std::span<const std::uint8_t> dib, bool icon_image = false,
                                             std::vector<std::uint8_t>* mask_out = nullptr);

// One picture of an icon group (RT_GROUP_ICON): a 6-byte header (0, 1, count)
// and 14-byte entries {u8 width, u8 height, u8 colours, u8 0, u16 planes,
// u16 bit count, u32 bytes, u16 RT_ICON id}. Width and height 0 mean 256.
struct IconDirEntry {
  int width = 0;
  int height = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t bytes = 0;
  std::uint16_t icon_id = 0;
};
VPLAT_API std::optional<std::vector<IconDirEntry>> parse_icon_group(std::span<const std::uint8_t> data);

// ---------------------------------------------------------------- version information

// A version resource (RT_VERSION, named 1) is the platform's tree of blocks.
// Each block, starting at a 4-byte boundary counted from the resource's
// start:
//
//    0  u16  length of the block with its children, in bytes
//    2  u16  value length: bytes for a binary value, characters (terminator
//            included) for a text
//    4  u16  type: 1 text value, 0 binary value
//    6  key: UTF-16 with its terminator, then padding to a 4-byte boundary
//       the value, then padding to a 4-byte boundary when children follow
//       the child blocks, each at a 4-byte boundary
//
// The root's key is "VS_VERSION_INFO" and its value the 52-byte
// VS_FIXEDFILEINFO (kernel/version.h). Its children: "StringFileInfo" with
// one block per language, keyed by language and code page as 8 hexadecimal
// digits ("040904B0"), whose children are the named texts
// ("ProductVersion", ...); and "VarFileInfo" with "Translation", a binary
// value of u16 pairs {language, code page}.
inline constexpr std::size_t kVersionBlockHeaderSize = 6;
inline constexpr std::size_t kFixedFileInfoSize = 52;
inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
inline constexpr std::u16string_view kVersionRootKey = u"VS_VERSION_INFO";

// One block of a version resource, by offsets into the resource.
struct VersionBlock {
  std::u16string key;
  bool text = false;
  std::uint16_t value_length = 0;  // as stored: bytes, or characters for a text
  std::size_t value_offset = 0;
  std::size_t value_size = 0;  // in bytes
  std::size_t children_offset = 0;
  std::size_t end = 0;  // the block's end (its length counted from its start)
};
// Reads the block at `offset`; nullopt when it or its value would reach past
// the data or past its own length.
VPLAT_API std::optional<VersionBlock> read_version_block(std::span<const std::uint8_t> data, std::size_t offset);
// The child blocks of `parent`, in order; nullopt when one is damaged.
VPLAT_API std::optional<std::vector<VersionBlock>> version_children(std::span<const std::uint8_t> data,
                                                                    const VersionBlock& parent);

}  // namespace vplat::rsrc
