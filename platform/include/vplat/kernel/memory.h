// Global and local memory blocks (fixed and moveable) and private heaps with
// an optional maximum size, as the drivers allocate their records and buffers.
#pragma once

#include "vplat/types.h"

// Global and local memory flags.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LMEM_MODIFY = 0x0080;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;

// Heap flags.
constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
constexpr DWORD HEAP_GROWABLE = 0x00000002;
constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
constexpr DWORD HEAP_REALLOC_IN_PLACE_ONLY = 0x00000010;
constexpr DWORD HEAP_CREATE_ENABLE_EXECUTE = 0x00040000;

extern "C" {

// A block of `bytes` bytes. GMEM_FIXED answers the block's address;
// GMEM_MOVEABLE answers a handle that GlobalLock turns into the address.
// GMEM_ZEROINIT clears the block. Null with ERROR_NOT_ENOUGH_MEMORY on failure.
VPLAT_API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
// Frees a block; null on success, the handle itself when it is not a live block
// (ERROR_INVALID_HANDLE).
VPLAT_API HGLOBAL WINAPI GlobalFree(HGLOBAL mem);
// The address of a block; for a moveable block the lock count goes up.
VPLAT_API LPVOID WINAPI GlobalLock(HGLOBAL mem);
// Lowers a moveable block's lock count: TRUE while still locked, FALSE with
// NO_ERROR when it reaches 0, FALSE with ERROR_NOT_LOCKED when it was not locked.
VPLAT_API BOOL WINAPI GlobalUnlock(HGLOBAL mem);
// Size of a block as asked for; 0 with ERROR_INVALID_HANDLE for a bad handle.
VPLAT_API SIZE_T WINAPI GlobalSize(HGLOBAL mem);
// The handle of a block from its address (a locked moveable block or a fixed one).
VPLAT_API HGLOBAL WINAPI GlobalHandle(LPCVOID address);
// Resizes a block. A fixed block moves only with GMEM_MOVEABLE; a moveable
// block keeps its handle and moves while unlocked. GMEM_ZEROINIT clears the
// bytes added. Null on failure, the old block left as it was.
VPLAT_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);

// The local forms share the global blocks' implementation, as on the platform.
VPLAT_API HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
VPLAT_API HLOCAL WINAPI LocalFree(HLOCAL mem);
VPLAT_API LPVOID WINAPI LocalLock(HLOCAL mem);
VPLAT_API BOOL WINAPI LocalUnlock(HLOCAL mem);
VPLAT_API SIZE_T WINAPI LocalSize(HLOCAL mem);
VPLAT_API HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags);

// A private heap. maximum_size 0: growable; otherwise the heap holds at most
// that many bytes (rounded up to whole pages, block overhead included) and a
// single block may not exceed the platform's limit for fixed-size heaps.
// Blocks are always serialised; HEAP_GENERATE_EXCEPTIONS raises nothing here:
// failures answer null as without it.
VPLAT_API HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initial_size, SIZE_T maximum_size);
// Destroys a heap and every block still in it. The process heap cannot be destroyed.
VPLAT_API BOOL WINAPI HeapDestroy(HANDLE heap);
VPLAT_API LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// Resizes a block of `heap`; HEAP_REALLOC_IN_PLACE_ONLY fails rather than move it.
VPLAT_API LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
// FALSE with ERROR_INVALID_PARAMETER for an address that is not a block of `heap`.
VPLAT_API BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID mem);
// Size of a block; (SIZE_T)-1 for an address that is not a block of `heap`.
VPLAT_API SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID mem);
// The process's default heap (growable).
VPLAT_API HANDLE WINAPI GetProcessHeap();

// Whether `bytes` bytes at `address` cannot be written. The host cannot tell,
// so only a null address with a non-zero size is answered TRUE; the platform
// itself advises against relying on this call.
VPLAT_API BOOL WINAPI IsBadWritePtr(LPVOID address, UINT_PTR bytes);

}  // extern "C"
