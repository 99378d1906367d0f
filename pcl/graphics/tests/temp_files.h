// What the page store leaves in the machine: the "KVP" files in the
// directories a temporary name may come from, and the registrations of live
// temporary files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "output/temp_file.h"
#include "registry_keys.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace vorlgfx::testing {

inline std::u16string TempDirectory() {
  WCHAR dir[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, dir);
  return std::u16string(dir, n);
}

inline std::vector<std::string> KvpFiles() {
  std::vector<std::string> out;
  for (std::u16string dir : {TempDirectory(), std::u16string(vplat::kWindowsDirectory),
                             std::u16string(vplat::kSystemDirectory), std::u16string(u"c:\\")}) {
    const auto host = vplat::map_path(dir);
    if (!host || !std::filesystem::is_directory(*host)) continue;
    for (const auto& e : std::filesystem::directory_iterator(*host)) {
      const std::string name = e.path().filename().string();
      if (name.size() >= 3 && (name.substr(0, 3) == "KVP" || name.substr(0, 3) == "kvp")) out.push_back(name);
    }
  }
  return out;
}

// The sample model's registry path is the default base.
inline std::u16string RegistrationsKey() { return std::u16string(kDefaultRegistryBase) + kTempFileSubkey; }

// The registrations, as the paths they name.
inline std::vector<std::u16string> Registrations() {
  return vplat::testing::SubkeyNames(HKEY_LOCAL_MACHINE, RegistrationsKey().c_str());
}

}  // namespace vorlgfx::testing
