// A block of movable, zeroed system memory, locked while the object lives:
// the memory that image pixels, colour grids and the downscaler's rows are
// kept in. An allocation the system refuses leaves the block empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "vplat/windows.h"

namespace vorlgfx {

class LockedBlock {
 public:
  LockedBlock() = default;
  explicit LockedBlock(std::size_t bytes) { Allocate(bytes); }
  ~LockedBlock() { Free(); }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  LockedBlock(LockedBlock&& o) noexcept
      : handle_(std::exchange(o.handle_, nullptr)), data_(std::exchange(o.data_, nullptr)),
        size_(std::exchange(o.size_, 0)) {}
  LockedBlock& operator=(LockedBlock&& o) noexcept {
    if (this != &o) {
      Free();
      handle_ = std::exchange(o.handle_, nullptr);
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
    }
    return *this;
  }

  // Frees what the block held and takes a new zeroed block; false (and
  // empty) when the memory cannot be had.
  bool Allocate(std::size_t bytes) {
    Free();
    if (bytes == 0) return false;
    handle_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!handle_) return false;
    data_ = static_cast<std::uint8_t*>(GlobalLock(handle_));
    if (!data_) {
      GlobalFree(handle_);
      handle_ = nullptr;
      return false;
    }
    size_ = bytes;
    return true;
  }

  void Free() {
    if (handle_) {
      GlobalUnlock(handle_);
      GlobalFree(handle_);
    }
    handle_ = nullptr;
    data_ = nullptr;
    size_ = 0;
  }

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return data_ == nullptr; }

 private:
  HGLOBAL handle_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace vorlgfx
