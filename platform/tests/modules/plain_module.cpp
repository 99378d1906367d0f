// A test module without an entry function, as a data-access library.
#include <cstdlib>

#include "vplat/types.h"

VPLAT_EXPORT int PlainValue() { return 42; }

// Uses the C library, whose symbols must not pass for the module's own.
VPLAT_EXPORT void* PlainAllocate(std::size_t n) { return std::malloc(n); }
