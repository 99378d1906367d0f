// The subkeys a test finds under a registry key of the open machine.
#pragma once

#include <string>
#include <vector>

#include "vplat/windows.h"

namespace vplat::testing {

// The names of the key's subkeys, in the registry's order; none when the key
// cannot be opened.
inline std::vector<std::u16string> SubkeyNames(HKEY root, const WCHAR* path) {
  std::vector<std::u16string> out;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    WCHAR name[300];
    DWORD n = 300;
    if (RegEnumKeyExW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.emplace_back(name, n);
  }
  RegCloseKey(key);
  return out;
}

}  // namespace vplat::testing
