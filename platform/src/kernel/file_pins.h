// A file held as the platform holds a loaded module or font: while the
// holder keeps its descriptor open, every process of the machine may read,
// rename or delete the file, but none may open it for writing, so nobody
// cuts it under the holder's mapping. The file core, which keeps the
// machine's share modes, provides it.
#pragma once

#include "vplat/types.h"

namespace vplat::fileio {

// Holds the file open for reading on `fd` (held until `fd` is closed). False
// with ERROR_SHARING_VIOLATION in *error when some open of the machine may
// write it, or with the error that kept the hold from being taken.
[[nodiscard]] bool hold_as_mapped(int fd, DWORD* error);

}  // namespace vplat::fileio
