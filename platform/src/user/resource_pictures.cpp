// Bitmaps and icons made from a module's resources (LoadBitmapW, LoadIconW,
// LoadImageW), and the shared icons that live as long as their module.
#include <cstdlib>
#include <map>
#include <tuple>

#include "engine/gdi_object.h"
#include "kernel/resources_internal.h"
#include "vplat/fault.h"

namespace vplat::loader {
namespace {

// The platform's standard icon size.
constexpr int kIconSize = 32;

// Shared icons by module, resource name and size.
using SharedKey = std::tuple<std::uintptr_t, std::uint16_t, std::u16string, int, int>;
// Declared early because shared_icons registers it, while its body in turn walks shared_icons.
void release_module_icons(HMODULE handle);
// The static initialiser runs once, so the callback is registered a single time however many icons
// are shared. The map is never destroyed.
std::map<SharedKey, HICON>& shared_icons() {
  // The first shared icon asks the loader to tell when a module goes.
  static auto* m = [] {
    on_module_gone(&release_module_icons);
    return new std::map<SharedKey, HICON>;
  }();
  return *m;
}

// Returns a view of the module's own bytes, not a copy. The loaders below hold lock() from the
// module lookup until decoding is done, so the view is used under that lock.
std::optional<std::span<const std::uint8_t>> resource_data(const Module& m, rsrc::ResourceType type,
                                                           const rsrc::ResourceKey& name) {
  rsrc::ResourceKey t;
  t.id = static_cast<std::uint16_t>(type);
  const auto index = find_resource(m, t, name, 0);
  if (!index) return std::nullopt;
  return m.resources[*index].data;
}

// The module and the resource name a picture call gives; nullopt with the
// last error set when either is missing.
struct NamedPicture {
  Module* module;
  rsrc::ResourceKey key;
};
// When both the module and the name are bad, the missing module decides the error. The module
// pointer in the result is borrowed from the loader.
std::optional<NamedPicture> named_picture(HINSTANCE module, LPCWSTR name) {
  Module* m = find(module);
  // A null name is not handed to key_of; it counts as a missing key.
  const auto key = name ? key_of(name) : std::nullopt;
  if (!m || !key) {
    SetLastError(m ? ERROR_INVALID_PARAMETER : ERROR_MOD_NOT_FOUND);
    return std::nullopt;
  }
  return NamedPicture{m, *key};
}

// Nearest-neighbour scaling, for pictures asked in another size.
std::vector<std::uint32_t> scaled(const std::vector<std::uint32_t>& px, int w, int h, int to_w, int to_h) {
  // Each target pixel takes the source pixel at x * w / to_w, rounded down, and likewise for y.
  // Widening 2 to 4 reads columns 0, 0, 1, 1; narrowing 4 to 2 reads 0 and 2. Rounding down keeps
  // the index below the source size.
  if (w == to_w && h == to_h) return px;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(to_w) * static_cast<std::size_t>(to_h));
  for (int y = 0; y < to_h; ++y)
    for (int x = 0; x < to_w; ++x)
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(to_w) + static_cast<std::size_t>(x)] =
          px[static_cast<std::size_t>(y * h / to_h) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x * w / to_w)];
  return out;
}

// Scales first, then stores pixel by pixel. A monochrome image becomes a 1-bit bitmap in which any
// colour but black is 1, with the top byte ignored; other images keep their 32-bit values.
std::shared_ptr<gdi::Bitmap> bitmap_from(const rsrc::DibImage& img, int to_w, int to_h) {
  const auto px = scaled(img.pixels, img.width, img.height, to_w, to_h);
  auto bm = std::make_shared<gdi::Bitmap>(to_w, to_h, img.monochrome ? 1 : 32);
  for (int y = 0; y < to_h; ++y)
    for (int x = 0; x < to_w; ++x) {
      const std::uint32_t v = px[static_cast<std::size_t>(y) * static_cast<std::size_t>(to_w) + static_cast<std::size_t>(x)];
      bm->set_pixel(x, y, img.monochrome ? ((v & 0xFFFFFF) ? 1 : 0) : v);
    }
  return bm;
}

// Makes a new bitmap on each call. A zero size means the image's own, axis by axis: asking 16 by 0
// of a 32 by 32 picture gives 16 by 32.
HBITMAP load_bitmap(HINSTANCE module, LPCWSTR name, int cx, int cy) {
  std::lock_guard g(lock());
  const auto named = named_picture(module, name);
  if (!named) return nullptr;
  Module* m = named->module;
  const rsrc::ResourceKey& key = named->key;
  const auto data = resource_data(*m, rsrc::ResourceType::kBitmap, key);
  if (!data) return nullptr;
  const auto img = rsrc::decode_dib(*data);
  if (!img) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return gdi::add_bitmap(bitmap_from(*img, cx > 0 ? cx : img->width, cy > 0 ? cy : img->height));
}

// The picture of a group closest to the size asked, the deepest among
// equals.
const rsrc::IconDirEntry& best_entry(const std::vector<rsrc::IconDirEntry>& group, int cx, int cy) {
  // The group must not be empty; load_icon checks that before it calls.
  const rsrc::IconDirEntry* best = &group.front();
  for (const auto& e : group) {
    // Distance is the width difference plus the height difference. For 32 by 32, entries of 16 by
    // 16 and 48 by 48 are both 32 away, so the higher bit count wins. On a full tie the earlier
    // entry stays.
    const int d = std::abs(e.width - cx) + std::abs(e.height - cy);
    const int bd = std::abs(best->width - cx) + std::abs(best->height - cy);
    if (d < bd || (d == bd && e.bit_count > best->bit_count)) best = &e;
  }
  return *best;
}

// Goes from the group resource to its best entry, then to the image that entry names, and builds a
// colour bitmap and a mask from it. The lock is held throughout, so two threads asking for the
// same shared icon cannot both create it.
HICON load_icon(HINSTANCE module, LPCWSTR name, int cx, int cy, bool default_size, bool shared) {
  std::lock_guard g(lock());
  const auto named = named_picture(module, name);
  if (!named) return nullptr;
  Module* m = named->module;
  const rsrc::ResourceKey& key = named->key;
  const auto group_data = resource_data(*m, rsrc::ResourceType::kGroupIcon, key);
  if (!group_data) return nullptr;
  const auto group = rsrc::parse_icon_group(*group_data);
  if (!group || group->empty()) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // Zero sizes are settled before the cache key is made. LoadIconW and a shared LoadImageW asking
  // for 32 by 32 therefore get the same handle.
  if (cx <= 0) cx = default_size ? kIconSize : group->front().width;
  if (cy <= 0) cy = default_size ? kIconSize : group->front().height;

  const SharedKey skey{reinterpret_cast<std::uintptr_t>(handle_of(*m)), key.id, key.name, cx, cy};
  if (shared) {
    auto it = shared_icons().find(skey);
    if (it != shared_icons().end()) return it->second;
  }
  rsrc::ResourceKey image_name;
  // The group lists ids of separate icon resources; the chosen one is loaded by number.
  image_name.id = best_entry(*group, cx, cy).icon_id;
  const auto image = resource_data(*m, rsrc::ResourceType::kIcon, image_name);
  if (!image) return nullptr;
  std::vector<std::uint8_t> mask;
  const auto img = rsrc::decode_dib(*image, true, &mask);
  if (!img) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto icon = std::make_shared<gdi::Icon>();
  icon->width = cx;
  icon->height = cy;
  rsrc::DibImage colour = *img;
  // Keeps a one-bit picture on the 32-bit path of bitmap_from, which would otherwise reduce its
  // colours to 0 and 1.
  colour.monochrome = false;
  icon->color = bitmap_from(colour, cx, cy);
  rsrc::DibImage mask_img;
  mask_img.width = img->width;
  mask_img.height = img->height;
  mask_img.monochrome = true;
  // The mask is turned into white and black pixels so that it can go through the same scaling as
  // the colours. bitmap_from then makes white 1 and black 0 again.
  for (std::uint8_t bit : mask) mask_img.pixels.push_back(bit ? 0xFFFFFFFFu : 0xFF000000u);
  icon->mask = bitmap_from(mask_img, cx, cy);
  icon->shared = shared;
  const HICON h = gdi::add_icon(std::move(icon));
  // Only shared icons are remembered; an unshared request makes a new icon each time.
  if (shared) shared_icons().emplace(skey, h);
  return h;
}

// Drops the cached icons of one module, whatever their name or size. Without this, a later module
// loaded at the same address would match the old keys.
void release_module_icons(HMODULE handle) {
  const auto key = reinterpret_cast<std::uintptr_t>(handle);
  auto& icons = shared_icons();
  for (auto it = icons.begin(); it != icons.end();) {
    if (std::get<0>(it->first) == key) {
      gdi::remove_icon(it->second);
      // erase returns the next entry, so the loop must not advance again.
      it = icons.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace
}  // namespace vplat::loader

using namespace vplat::loader;

extern "C" {

HBITMAP WINAPI LoadBitmapW(HINSTANCE module, LPCWSTR name) {
  VPLAT_FAIL_POINT("LoadBitmapW", ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
  return load_bitmap(module, name, 0, 0);
}

HICON WINAPI LoadIconW(HINSTANCE module, LPCWSTR name) {
  VPLAT_FAIL_POINT("LoadIconW", ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
  return load_icon(module, name, 0, 0, true, true);
}

HANDLE WINAPI LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  VPLAT_FAIL_POINT("LoadImageW", ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
  // Pictures come from module resources only: no files, cursors or colour
  // conversions.
  constexpr UINT kKnown = LR_CREATEDIBSECTION | LR_DEFAULTSIZE | LR_SHARED;
  // Unknown flags fail the call and are not ignored, and so do negative sizes.
  if ((flags & ~kKnown) != 0 || cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (type) {
    case IMAGE_BITMAP:
      // Bitmaps are always the caller's, shared or not.
      return load_bitmap(module, name, cx, cy);
    case IMAGE_ICON:
      // LR_DEFAULTSIZE matters only for a size given as 0; a positive size is used as it is.
      return load_icon(module, name, cx, cy, (flags & LR_DEFAULTSIZE) != 0, (flags & LR_SHARED) != 0);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

}  // extern "C"
