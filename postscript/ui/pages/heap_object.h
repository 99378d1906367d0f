// Pages, controls and their bindings live on the module's heap: an
// allocation that fails gives no object (a null pointer, never an
// exception), and the caller goes on without it.
#pragma once

#include <cstddef>

#include "pscommon/module/memory.h"

namespace tamsui {

class HeapObject {
 public:
  static void* operator new(std::size_t size) noexcept { return pscommon::AllocMemory(static_cast<DWORD>(size)); }
  static void operator delete(void* block) noexcept { pscommon::FreeMemory(block); }

 protected:
  HeapObject() = default;
  ~HeapObject() = default;
};

}  // namespace tamsui
