// Fuzz entry point of the settings model's readers of outside bytes: the
// icon pictures of a model database's options and the administrator policy
// file. The first byte picks the reader; the rest is its input. A broken
// rule stops the run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "pclcommon/defaults/option_icons.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/policy_file.h"
#include "vplat/gdi_types.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

using vorl::DDMID;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The directory is made once per process, since later calls find the machine open. mkdtemp
// overwrites the trailing X's in place, so open_machine must come after it to get the finished
// name.
void EnsureMachine() {
  if (vplat::machine_is_open()) return;
  std::string dir = (std::filesystem::temp_directory_path() / "pcl-settings-fuzz-XXXXXX").string();
  Check(::mkdtemp(dir.data()) != nullptr);
  Check(vplat::open_machine(dir));
}

// The two calls are tested independently: icon creation is tried even on bytes the validator
// refused.
void FuzzIcon(const std::uint8_t* data, std::size_t size) {
  IconDibLayout layout;
  const std::span<const std::uint8_t> dib(data, size);
  if (ValidateIconDib(dib, layout)) {
    Check(layout.width > 0 && layout.height > 0);
    Check(layout.colour_offset >= layout.header_bytes && layout.mask_offset >= layout.colour_offset);
    Check(layout.mask_offset + layout.mask_bytes <= size);
  }
  HICON icon = nullptr;
  HPALETTE palette = nullptr;
  if (CreateIconFromDib(nullptr, data, size, &icon, &palette)) {
    Check(icon != nullptr);
    // On success the icon belongs to the caller, and so does the palette, which may be null.
    DestroyIcon(icon);
    if (palette) DeleteObject(palette);
  }
}

void FuzzPolicy(const std::uint8_t* data, std::size_t size) {
  EnsureMachine();
  const auto host = vplat::map_path(u"c:\\fuzz.cfg");
  Check(host.has_value());
  {
    // The inner block closes the stream, so the bytes are flushed before LoadPolicyFile opens the
    // file. Truncation removes what a longer earlier input left behind.
    std::ofstream out(*host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  PolicyRecord* p = LoadPolicyFile(u"KV-C3550 PCL6", u"c:\\fuzz.cfg");
  // Even empty or malformed content must give a record, not null.
  Check(p != nullptr);
  Check(p->features.size() <= kPolicyFeatures.size() && p->switches.size() <= kPolicySwitches.size());
  std::set<DDMID> settings;
  for (const PolicyFeatureEntry& e : p->features) {
    // An entry must carry at least one of the five low flag bits and nothing above them: 0x1F
    // passes, 0 and 0x20 stop the run.
    Check(e.flags != 0 && (e.flags & ~0x1Fu) == 0);
    Check(!((e.flags & kPolicyDefault) && (e.flags & kPolicyEnforced)));
    Check(e.value >= 0);
    // insert reports false for a setting already seen, so two entries for one setting stop the
    // run.
    Check(settings.insert(e.setting).second);
  }
  FreePolicy(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // An even first byte goes to the icon reader, an odd one to the policy reader. A one-byte input
  // gives either of them zero bytes.
  switch (data[0] % 2) {
    case 0:
      FuzzIcon(data + 1, size - 1);
      break;
    default:
      FuzzPolicy(data + 1, size - 1);
      break;
  }
  return 0;
}
