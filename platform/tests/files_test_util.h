// Helpers of the file tests: host files written and read directly, and a
// handle that closes itself.
#pragma once

#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "vplat/files.h"
#include "stream_read.h"

namespace files_test {

namespace fs = std::filesystem;

inline void put_file(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void put_file(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  put_file(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline std::vector<std::uint8_t> host_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return vtest::ReadAllBytes(in);
}

// True when the host file system keeps user extended attributes, where the
// stand-in keeps the hidden, system and temporary bits.
inline bool host_keeps_xattrs(const fs::path& dir) {
  const fs::path probe = dir / ".xattr-probe";
  put_file(probe, "x");
  const bool ok = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  fs::remove(probe);
  return ok;
}

// A file handle closed at the end of its scope.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void reset() {
    if (valid()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

inline HANDLE open(const char16_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
  return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

inline std::string text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

}  // namespace files_test
