// The resource compiler vorl-rc: from a readable JSON source to a resource
// image (a resource module file, or a C++ source that embeds the image in a
// module). The pieces are a library so that tests can drive them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vplat/resource_format.h"

namespace vorl::rc {

using Bytes = std::vector<std::uint8_t>;

// A fault in the source or in a file it names, with a message for the user.
struct CompileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One resource as it goes into the image.
struct Resource {
  vplat::rsrc::ResourceKey type;
  vplat::rsrc::ResourceKey name;
  std::uint16_t language = 0;
  Bytes data;
};

// ---------------------------------------------------------------- image

// Lays out a resource image (header, directory in order, name pool, data).
// Throws CompileError for two resources of one type, name and language.
Bytes write_image(std::vector<Resource> resources);

// The C++ source that embeds `image` in a module under the symbols the
// loader looks for.
std::string embedded_source(std::span<const std::uint8_t> image, std::string_view source_name);

// String blocks of one language: ids to texts, 16 to a block.
std::vector<Resource> string_blocks(const std::map<std::uint16_t, std::u16string>& strings,
                                    std::uint16_t language);

// The bytes of a dialog template in the stand-in's layout.
Bytes encode_dialog(const vplat::rsrc::DialogTemplate& dialog);

// A module's version information: the fixed part's versions (major, minor,
// build, revision), file type and subtype, and the named texts of each
// language and code page (which also make the translation list, in order).
struct VersionInfo {
  std::uint16_t file_version[4] = {};
  std::uint16_t product_version[4] = {};
  std::uint32_t file_type = 2;  // a DLL
  std::uint32_t file_subtype = 0;
  struct Table {
    std::uint16_t language = 0;
    std::uint16_t codepage = 1200;
    std::vector<std::pair<std::u16string, std::u16string>> values;
  };
  std::vector<Table> tables;
};
// The bytes of a version resource (RT_VERSION) in the platform's layout.
Bytes encode_version(const VersionInfo& info);

// ---------------------------------------------------------------- pictures

// A packed DIB (no file header) from a PNG: palette pictures as 8 bits per
// pixel with their palette, pictures with alpha as 32 bits, others as 24;
// rows bottom-up.
Bytes png_to_dib(std::span<const std::uint8_t> png, const std::string& what);
// The packed DIB of a .bmp file, its colour table and bits joined.
Bytes bmp_to_dib(std::span<const std::uint8_t> bmp, const std::string& what);

// One picture of an icon: its image (a DIB of twice the height: colour bits,
// then the 1-bit mask) and its directory fields.
struct IconImage {
  int width = 0;
  int height = 0;
  std::uint8_t colours = 0;
  std::uint16_t bit_count = 0;
  Bytes image;
};
// The pictures of a .ico file; PNG pictures in it become DIB images.
std::vector<IconImage> ico_images(std::span<const std::uint8_t> ico, const std::string& what);
// A 32-bit icon picture from a PNG; alpha below 128 is masked.
IconImage png_icon_image(std::span<const std::uint8_t> png, const std::string& what);
// The RT_GROUP_ICON data naming `first_id`, `first_id + 1`, ... for the
// pictures in order.
Bytes icon_group(const std::vector<IconImage>& images, std::uint16_t first_id);

// ---------------------------------------------------------------- source

// Window, dialog and control style names ("WS_CHILD", "BS_AUTOCHECKBOX",
// ...) and their values.
std::optional<std::uint32_t> style_value(std::string_view name);

// The outcome of compiling a source: the image and every file it read.
struct Compiled {
  Bytes image;
  std::vector<std::filesystem::path> inputs;
};

// Compiles a JSON source text; files it names are read relative to
// `base_dir`.
Compiled compile_source(std::string_view json_text, const std::filesystem::path& base_dir);

}  // namespace vorl::rc
