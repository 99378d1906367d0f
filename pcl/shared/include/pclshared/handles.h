// Owners of the platform handles and blocks that the PCL libraries' own code
// holds: global memory blocks, registry keys, file handles and find handles,
// each released by its platform call.
#pragma once

#include <memory>
#include <type_traits>

#include "vplat/windows.h"

struct GlobalFreeDeleter {
  void operator()(void* block) const noexcept {
    if (block) GlobalFree(block);
  }
};
// A block of GlobalAlloc, freed with GlobalFree.
template <typename T>
using GlobalPtr = std::unique_ptr<T, GlobalFreeDeleter>;

// A zero-filled block of `bytes` bytes; empty when memory is short.
template <typename T>
GlobalPtr<T> GlobalAllocZeroed(SIZE_T bytes) {
  return GlobalPtr<T>(static_cast<T*>(GlobalAlloc(GPTR, bytes)));
}

struct RegKeyCloser {
  void operator()(HKEY key) const noexcept {
    if (key) RegCloseKey(key);
  }
};
using UniqueRegKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegKeyCloser>;

struct FileHandleCloser {
  void operator()(HANDLE handle) const noexcept {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueFileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, FileHandleCloser>;

struct FindHandleCloser {
  void operator()(HANDLE handle) const noexcept {
    if (handle && handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};
using UniqueFindHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, FindHandleCloser>;
