// Owners of the platform handles and blocks that the drivers' own code holds,
// each released by its platform call when its owner goes: global memory
// blocks, private heaps, loaded modules, registry keys, kernel handles
// (files, file mappings, access tokens), mapped views of files, find
// handles, printers, device contexts, GDI objects and SIDs; and the holder of
// a critical section. An owner of null owns nothing; so does one of
// INVALID_HANDLE_VALUE, for the handles that use it as their failure. A model
// database of the PCL driver is owned by UniqueModelContext
// (pclcommon/model/model_context.h).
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

struct HeapDestroyer {
  void operator()(HANDLE heap) const noexcept {
    if (heap) HeapDestroy(heap);
  }
};
// A private heap made with HeapCreate; every block still in it goes with it.
using UniqueHeap = std::unique_ptr<std::remove_pointer_t<HANDLE>, HeapDestroyer>;

struct LibraryFreer {
  void operator()(HMODULE module) const noexcept {
    if (module) FreeLibrary(module);
  }
};
// A module loaded with LoadLibrary(Ex), freed with FreeLibrary.
using UniqueLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer>;

struct RegKeyCloser {
  void operator()(HKEY key) const noexcept {
    if (key) RegCloseKey(key);
  }
};
using UniqueRegKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegKeyCloser>;

// A key opened with RegOpenKeyExW; empty when it cannot be opened.
inline UniqueRegKey OpenRegKey(HKEY root, const WCHAR* path, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, access, &key) != ERROR_SUCCESS) return UniqueRegKey();
  return UniqueRegKey(key);
}

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
// A handle closed with CloseHandle: a file, a file mapping, an access token.
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

struct ViewUnmapper {
  void operator()(void* view) const noexcept {
    if (view) UnmapViewOfFile(view);
  }
};
// A view of a file mapping, unmapped with UnmapViewOfFile.
using UniqueMappedView = std::unique_ptr<void, ViewUnmapper>;

struct FindHandleCloser {
  void operator()(HANDLE handle) const noexcept {
    if (handle && handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};
using UniqueFindHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, FindHandleCloser>;

struct PrinterCloser {
  void operator()(HANDLE printer) const noexcept {
    if (printer) ClosePrinter(printer);
  }
};
// A printer opened with OpenPrinterW.
using UniquePrinter = std::unique_ptr<std::remove_pointer_t<HANDLE>, PrinterCloser>;

struct DcDeleter {
  void operator()(HDC dc) const noexcept {
    if (dc) DeleteDC(dc);
  }
};
// A device context made with CreateCompatibleDC or CreateDCW.
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct GdiObjectDeleter {
  void operator()(void* object) const noexcept {
    if (object) DeleteObject(static_cast<HGDIOBJ>(object));
  }
};
// A GDI object (a bitmap, a palette, a brush ...) of handle type `Handle`.
template <typename Handle>
using UniqueGdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;

struct SidFreer {
  void operator()(PSID sid) const noexcept {
    if (sid) FreeSid(sid);
  }
};
// A SID made with AllocateAndInitializeSid.
using UniqueSid = std::unique_ptr<std::remove_pointer_t<PSID>, SidFreer>;

// Holds a critical section from its making to the end of its scope.
class CriticalSectionHold {
 public:
  explicit CriticalSectionHold(CRITICAL_SECTION& section) noexcept : section_(section) {
    EnterCriticalSection(&section_);
  }
  ~CriticalSectionHold() { LeaveCriticalSection(&section_); }
  CriticalSectionHold(const CriticalSectionHold&) = delete;
  CriticalSectionHold& operator=(const CriticalSectionHold&) = delete;

 private:
  CRITICAL_SECTION& section_;
};
