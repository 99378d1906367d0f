// A stand-in for a PCL DLL in the common library's tests: a module with the
// string table the library reads of its host (the file names of vorldata and
// of the resource file), and no code of its own beyond one export.
#include "vplat/windows.h"

VPLAT_EXPORT int PclCommonTestHost() { return 1; }
