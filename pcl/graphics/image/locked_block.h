// Blocks of movable system memory, zeroed unless their user writes them
// whole first: a LockedBlock is locked while the object lives (colour
// grids, the downscaler's rows, work buffers); a MovableBlock is locked only
// while it is worked on (the pixels of images that wait in the image
// queue). An allocation the system refuses leaves the block empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "vplat/windows.h"

namespace vorlgfx {

// What a new block holds: zeros, or what the memory held before, for a
// block that is written whole before anything reads it (clearing an
// image's pixels only to overwrite them costs a pass over them).
enum class BlockFill { kZeroed, kUnset };

class MovableBlock {
 public:
  MovableBlock() = default;
  ~MovableBlock() { Free(); }
  MovableBlock(const MovableBlock&) = delete;
  MovableBlock& operator=(const MovableBlock&) = delete;
  MovableBlock(MovableBlock&& o) noexcept { *this = std::move(o); }
  MovableBlock& operator=(MovableBlock&& o) noexcept {
    if (this != &o) {
      Free();
      handle_ = std::exchange(o.handle_, nullptr);
      locked_ = std::exchange(o.locked_, nullptr);
      size_ = std::exchange(o.size_, 0);
    }
    return *this;
  }

  // A new unlocked block; false (and empty) when it cannot be had.
  bool Allocate(std::size_t bytes, BlockFill fill = BlockFill::kZeroed) {
    Free();
    if (bytes == 0) return false;
    handle_ = GlobalAlloc(fill == BlockFill::kZeroed ? GMEM_MOVEABLE | GMEM_ZEROINIT : GMEM_MOVEABLE, bytes);
    size_ = handle_ ? bytes : 0;
    return handle_ != nullptr;
  }
  // The block's address until Unlock; null when it cannot be locked.
  std::uint8_t* Lock() {
    if (!handle_) return nullptr;
    if (!locked_) locked_ = static_cast<std::uint8_t*>(GlobalLock(handle_));
    return locked_;
  }
  // Unlocking and freeing are cleanup: they keep the last error, so that
  // the cause of a failure before them is what its caller reads (the last
  // unlock of a block answers "no error").
  void Unlock() {
    if (handle_ && locked_) {
      const DWORD cause = GetLastError();
      GlobalUnlock(handle_);
      SetLastError(cause);
    }
    locked_ = nullptr;
  }
  void Free() {
    Unlock();
    if (handle_) {
      const DWORD cause = GetLastError();
      GlobalFree(handle_);
      SetLastError(cause);
    }
    handle_ = nullptr;
    size_ = 0;
  }

  HGLOBAL handle() const { return handle_; }
  std::uint8_t* locked() const { return locked_; }
  std::size_t size() const { return size_; }
  bool empty() const { return handle_ == nullptr; }

 private:
  HGLOBAL handle_ = nullptr;
  std::uint8_t* locked_ = nullptr;
  std::size_t size_ = 0;
};

// Locked from its allocation to its end.
class LockedBlock {
 public:
  LockedBlock() = default;
  explicit LockedBlock(std::size_t bytes, BlockFill fill = BlockFill::kZeroed) { Allocate(bytes, fill); }

  // Frees what the block held and takes a new block; false (and empty)
  // when the memory cannot be had.
  bool Allocate(std::size_t bytes, BlockFill fill = BlockFill::kZeroed) {
    if (block_.Allocate(bytes, fill) && block_.Lock()) return true;
    block_.Free();
    return false;
  }
  void Free() { block_.Free(); }

  std::uint8_t* data() const { return block_.locked(); }
  std::size_t size() const { return data() ? block_.size() : 0; }
  bool empty() const { return data() == nullptr; }

 private:
  MovableBlock block_;
};

}  // namespace vorlgfx
