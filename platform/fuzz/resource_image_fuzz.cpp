// Fuzz entry point for resource images: the directory, then every resource
// whose layout the platform reads (string blocks, dialog templates, DIBs,
// icon groups, icon pictures and version information).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vplat/resource_format.h"

namespace {

// Every block of a version resource; each child lies within its parent, the
// depth bound only keeps the walk short.
void walk_version(std::span<const std::uint8_t> data, const vplat::rsrc::VersionBlock& block, int depth) {
  if (depth > 16) return;
  if (auto children = vplat::rsrc::version_children(data, block))
    for (const auto& c : *children) walk_version(data, c, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rsrc = vplat::rsrc;
  // An exact copy, so that a read past the end is caught by the sanitizer.
  const std::vector<std::uint8_t> image(data, data + size);
  const auto entries = rsrc::parse_image(image);
  if (!entries) return 0;
  for (const auto& e : *entries) {
    if (!e.type.is_id()) continue;
    switch (static_cast<rsrc::ResourceType>(e.type.id)) {
      case rsrc::ResourceType::kString:
        for (unsigned i = 0; i < rsrc::kStringsPerBlock; ++i) (void)rsrc::string_in_block(e.data, i);
        break;
      case rsrc::ResourceType::kDialog:
        (void)rsrc::parse_dialog(e.data);
        break;
      case rsrc::ResourceType::kBitmap:
        (void)rsrc::decode_dib(e.data);
        break;
      case rsrc::ResourceType::kIcon: {
        std::vector<std::uint8_t> mask;
        (void)rsrc::decode_dib(e.data, true, &mask);
        break;
      }
      case rsrc::ResourceType::kGroupIcon:
        (void)rsrc::parse_icon_group(e.data);
        break;
      case rsrc::ResourceType::kVersion:
        if (auto root = rsrc::read_version_block(e.data, 0)) walk_version(e.data, *root, 0);
        break;
      default:
        break;
    }
  }
  return 0;
}
