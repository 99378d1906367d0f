// A fresh machine root for one test: created in a new temporary directory,
// opened as the process's machine, closed and removed at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace vplat::testing {

class TempMachine {
 public:
  TempMachine();
  ~TempMachine();
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Host path of the machine's drive c:.
  std::filesystem::path drive_c() const { return root_ / "drive_c"; }
  // Closes and reopens the same root, as a new process would find it.
  void reopen();
  // Writes `bytes` as the machine's file at the Windows path `path`, making
  // its folders; false when the path is not the machine's or the write fails.
  bool write_file(std::u16string_view path, std::span<const std::uint8_t> bytes) const;

 private:
  std::filesystem::path root_;
};

}  // namespace vplat::testing
