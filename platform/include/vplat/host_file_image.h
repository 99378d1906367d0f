// A host file's bytes, mapped read-only rather than read: a process that
// loads a resource module or a font touches only the pages it uses, and
// makes no copy of the rest.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace vplat {

class HostFileImage {
 public:
  HostFileImage() = default;
  HostFileImage(const HostFileImage&) = delete;
  HostFileImage& operator=(const HostFileImage&) = delete;
  HostFileImage(HostFileImage&& o) noexcept : data_(o.data_), size_(o.size_) {
    o.data_ = nullptr;
    o.size_ = 0;
  }
  HostFileImage& operator=(HostFileImage&& o) noexcept {
    if (this != &o) {
      release();
      data_ = o.data_;
      size_ = o.size_;
      o.data_ = nullptr;
      o.size_ = 0;
    }
    return *this;
  }
  ~HostFileImage() { release(); }

  // The whole file open on `fd` (the descriptor may be closed afterwards);
  // false for a file that cannot be mapped. An empty file is an empty image.
  [[nodiscard]] bool map(int fd, std::uint64_t max_size) {
    release();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_size) return false;
    if (st.st_size == 0) return true;
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<const std::uint8_t*>(p);
    size_ = static_cast<std::size_t>(st.st_size);
    return true;
  }

  [[nodiscard]] bool map(const std::filesystem::path& file, std::uint64_t max_size) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = map(fd, max_size);
    ::close(fd);
    return ok;
  }

  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }

 private:
  void release() noexcept {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace vplat
