// Read-only and copy-on-write file mapping.
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "files/file_core.h"
#include "kernel/handles.h"
#include "vplat/fault.h"
#include "vplat/files.h"
#include "vplat/machine.h"

namespace fio = vplat::fileio;

namespace {

// A view must start at a multiple of this in the file: offset 65536 is accepted, 4096 is refused
// with ERROR_MAPPED_ALIGNMENT.
constexpr std::uint64_t kAllocationGranularity = 65536;

// A mapping object: the file it maps and how much of it. While it lives the
// file counts as mapped, so its size cannot be cut.
class MappingObject : public vplat::handles::Object {
 public:
  MappingObject(std::shared_ptr<fio::FileObject> file, std::uint64_t size)
      : vplat::handles::Object(vplat::handles::Kind::FileMapping), file_(std::move(file)), size_(size) {
    // Constructed with node_lock() held.
    ++file_->node()->sections;
  }
  ~MappingObject() override {
    // This takes node_lock() itself, and the mutex is not recursive, so the last reference must
    // never be dropped with that lock held. file_ is released after this body, when the guard is
    // already gone.
    std::lock_guard g(fio::node_lock());
    --file_->node()->sections;
  }

  const std::shared_ptr<fio::FileObject>& file() const { return file_; }
  std::uint64_t size() const { return size_; }

 private:
  std::shared_ptr<fio::FileObject> file_;
  // In bytes, never zero, and no larger than the file was when the mapping was created.
  std::uint64_t size_;
};

// A mapped view keeps its file (and so the file's share modes) until it is
// unmapped, whatever happened to the handles.
struct View {
  std::shared_ptr<fio::FileObject> file;
  // The exact length given to mmap, kept because UnmapViewOfFile receives only an address and
  // munmap needs both.
  std::size_t length = 0;
};

std::mutex& views_lock() {
  static auto* m = new std::mutex;
  return *m;
}
// Keyed by the address mmap returned, so an address inside a view does not find it. Use only with
// views_lock() held.
std::map<const void*, View>& views() {
  static auto* v = new std::map<const void*, View>;
  return *v;
}

HANDLE create_mapping(HANDLE hFile, DWORD flProtect, DWORD high, DWORD low) {
  auto file = vplat::handles::find_as<fio::FileObject>(hFile, vplat::handles::Kind::File);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The low byte is the page protection and the rest are section flags: 0x08000002 splits into
  // PAGE_READONLY (0x02) and SEC_COMMIT (0x08000000).
  const DWORD protection = flProtect & 0xFF;
  const DWORD section = flProtect & ~DWORD{0xFF};
  // Tested before the general check below, which would otherwise report these two as
  // ERROR_INVALID_PARAMETER.
  if ((section & SEC_IMAGE) || protection == PAGE_READWRITE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if ((section & ~SEC_COMMIT) || (protection != PAGE_READONLY && protection != PAGE_WRITECOPY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Read access is enough for PAGE_WRITECOPY too, since writes to a view never reach the file.
  if (!file->can_read()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) {
    SetLastError(fio::error_from_errno(errno));
    return nullptr;
  }
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  // The halves form one 64-bit size, so high 1 and low 0 give 4294967296. Both zero means the
  // whole file at its present size.
  std::uint64_t size = (static_cast<std::uint64_t>(high) << 32) | low;
  if (size == 0) {
    if (file_size == 0) {
      SetLastError(ERROR_FILE_INVALID);
      return nullptr;
    }
    size = file_size;
  } else if (size > file_size) {
    // A read-only mapping cannot grow its file.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::shared_ptr<MappingObject> mapping;
  {
    // The constructor changes the node's section count and relies on this lock. The block ends
    // before the handle is inserted.
    std::lock_guard g(fio::node_lock());
    mapping = std::make_shared<MappingObject>(file, size);
  }
  HANDLE h = vplat::handles::insert(std::move(mapping));
  SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                 DWORD dwMaximumSizeLow, LPCWSTR) {
  VPLAT_FAIL_POINT("CreateFileMappingW", ERROR_ACCESS_DENIED, nullptr);
  return create_mapping(hFile, flProtect, dwMaximumSizeHigh, dwMaximumSizeLow);
}

HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                 DWORD dwMaximumSizeLow, LPCSTR) {
  VPLAT_FAIL_POINT("CreateFileMappingA", ERROR_ACCESS_DENIED, nullptr);
  return create_mapping(hFile, flProtect, dwMaximumSizeHigh, dwMaximumSizeLow);
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                            DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  VPLAT_FAIL_POINT("MapViewOfFile", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  auto mapping = vplat::handles::find_as<MappingObject>(hFileMappingObject, vplat::handles::Kind::FileMapping);
  if (!mapping) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (dwDesiredAccess & FILE_MAP_WRITE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!(dwDesiredAccess & (FILE_MAP_READ | FILE_MAP_COPY))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Copy wins when read and copy access are both asked for.
  const bool copy = dwDesiredAccess & FILE_MAP_COPY;
  const std::uint64_t offset = (static_cast<std::uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (offset % kAllocationGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // The first test keeps the subtraction from wrapping, and comparing with the remainder avoids an
  // overflowing sum. With size 100000 and offset 65536, 34464 bytes remain: a request for 34465 is
  // refused, and 0 maps all 34464.
  if (offset >= mapping->size() ||
      (dwNumberOfBytesToMap != 0 && dwNumberOfBytesToMap > mapping->size() - offset)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::size_t length =
      dwNumberOfBytesToMap ? dwNumberOfBytesToMap : static_cast<std::size_t>(mapping->size() - offset);
  // MAP_PRIVATE keeps writes in this process's own pages, which is why a descriptor open only for
  // reading can back a writable view.
  void* p = ::mmap(nullptr, length, copy ? (PROT_READ | PROT_WRITE) : PROT_READ, MAP_PRIVATE,
                   mapping->file()->fd(), static_cast<off_t>(offset));
  if (p == MAP_FAILED) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : fio::error_from_errno(errno));
    return nullptr;
  }
  {
    // The view counts as a section of its own, so the file stays mapped after the mapping handle
    // is closed. Until this increment, the local `mapping` keeps the count above zero.
    std::lock_guard g(fio::node_lock());
    ++mapping->file()->node()->sections;
  }
  std::lock_guard g(views_lock());
  views()[p] = View{mapping->file(), length};
  return p;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  VPLAT_FAIL_POINT("UnmapViewOfFile", ERROR_INVALID_ADDRESS, FALSE);
  View view;
  {
    // The entry is removed before munmap. Once the address is free, another thread's mmap may get
    // it and record a new view under the same key, which a later erase would remove.
    std::lock_guard g(views_lock());
    auto it = views().find(lpBaseAddress);
    if (it == views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    view = std::move(it->second);
    views().erase(it);
  }
  ::munmap(const_cast<void*>(lpBaseAddress), view.length);
  {
    std::lock_guard g(fio::node_lock());
    --view.file->node()->sections;
  }
  // The file itself goes (and with it its share modes) when `view` does, here.
  return TRUE;
}

}  // extern "C"
