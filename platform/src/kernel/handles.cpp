// The kernel-object handle table and CloseHandle.
#include "kernel/handles.h"

#include <mutex>
#include <unordered_map>

#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/files.h"

namespace vplat::handles {
namespace {

// Handle values look like the platform's: small multiples of four.
constexpr std::uintptr_t kFirstHandle = 0x100;
constexpr std::uintptr_t kHandleStep = 4;

struct Table {
  std::mutex m;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
  std::uintptr_t next = kFirstHandle;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: handles may close during exit
  return *t;
}

std::uintptr_t key(HANDLE h) { return reinterpret_cast<std::uintptr_t>(h); }

}  // namespace

HANDLE insert(std::shared_ptr<Object> object) {
  if (!object) return nullptr;
  Table& t = table();
  std::lock_guard g(t.m);
  const std::uintptr_t value = t.next;
  t.next += kHandleStep;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> find(HANDLE handle) {
  Table& t = table();
  std::lock_guard g(t.m);
  auto it = t.objects.find(key(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool remove(HANDLE handle, std::optional<Kind> kind) {
  std::shared_ptr<Object> doomed;
  {
    Table& t = table();
    std::lock_guard g(t.m);
    auto it = t.objects.find(key(handle));
    if (it == t.objects.end() || (kind && it->second->kind() != *kind)) return false;
    doomed = std::move(it->second);
    t.objects.erase(it);
  }
  // The object's destructor runs here, outside the table's lock, when this
  // was its last reference.
  doomed.reset();
  return true;
}

bool is_pseudo_handle(HANDLE handle) {
  const auto v = static_cast<std::intptr_t>(key(handle));
  return v == -1 || v == -2;
}

std::size_t open_count() {
  Table& t = table();
  std::lock_guard g(t.m);
  return t.objects.size();
}

}  // namespace vplat::handles

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject) {
  VPLAT_FAIL_POINT("CloseHandle", ERROR_INVALID_HANDLE, FALSE);
  if (vplat::handles::is_pseudo_handle(hObject)) return TRUE;
  if (!vplat::handles::remove(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
