// The kernel-object handle table of the stand-in: files, find searches, file
// mappings, and the kinds other parts register (access tokens, printer change
// notifications, ...). One table for the process, so that CloseHandle closes
// every kind.
//
// An object is closed by its destructor. A handle holds one reference; a call
// that uses the object takes another for its duration, so closing a handle
// while another thread still works with it is safe: the object goes when the
// last user lets go. Handle values are never reused, so a stale handle fails
// with ERROR_INVALID_HANDLE instead of reaching a newer object.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "vplat/types.h"

namespace vplat::handles {

// The kinds of kernel objects. Other parts add their kind here.
enum class Kind : std::uint8_t {
  File = 1,
  Find = 2,
  FileMapping = 3,
  Token = 4,
  PrinterChange = 5,
  Event = 6,
  Mutex = 7,
  Thread = 8,
  Process = 9,
};

// Base of every kernel object; the destructor is its close function.
class Object {
 public:
  explicit Object(Kind kind) : kind_(kind) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Enters an object and answers its new handle (never null and never one of
// the pseudo-handles); null when `object` is null.
HANDLE insert(std::shared_ptr<Object> object);

// The object behind a handle; null for a closed or unknown handle.
std::shared_ptr<Object> find(HANDLE handle);

// The object behind a handle when it is of `kind`; null otherwise.
template <typename T>
std::shared_ptr<T> find_as(HANDLE handle, Kind kind) {
  std::shared_ptr<Object> object = find(handle);
  if (!object || object->kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}

// Removes a handle (of `kind`, when given): false when it is not an open
// handle of that kind. The object is closed when its last user lets go.
bool remove(HANDLE handle, std::optional<Kind> kind = std::nullopt);

// The current-process (-1) and current-thread (-2) pseudo-handles.
bool is_pseudo_handle(HANDLE handle);

// Number of open handles, for tests that look for leaks.
std::size_t open_count();

}  // namespace vplat::handles
