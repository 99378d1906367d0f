// The profile functions over an INI file's bytes held in memory: the answers,
// buffer rules, last errors and edits that GetPrivateProfileStringW and its
// relatives give over a file of those bytes, from the same code, without the
// file. For tests and fuzz entries that ask one file many questions, where
// reading the file again for each costs more than the answer.
//
// This header is the stand-in's own service interface, used by tests;
// deliverables never include it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vplat/types.h"

namespace vplat {

class VPLAT_API MemoryProfile {
 public:
  explicit MemoryProfile(std::span<const std::uint8_t> bytes);
  ~MemoryProfile();
  MemoryProfile(const MemoryProfile&) = delete;
  MemoryProfile& operator=(const MemoryProfile&) = delete;

  // GetPrivateProfileStringW / A, GetPrivateProfileIntW and
  // GetPrivateProfileSectionW without their file name.
  DWORD string(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, LPWSTR buffer, DWORD size) const;
  DWORD string(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size) const;
  UINT number(LPCWSTR section, LPCWSTR key, INT fallback) const;
  DWORD section(LPCWSTR section, LPWSTR buffer, DWORD size) const;
  // WritePrivateProfileStringW: a null key removes the section, a null
  // value the key.
  BOOL write(LPCWSTR section, LPCWSTR key, LPCWSTR value);
  // The bytes a file would hold now.
  std::vector<std::uint8_t> bytes() const;

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

}  // namespace vplat
