// A stand-in for a PostScript module in the common library's tests: a module
// with the string table the library reads of its own module (the driver's
// registry key and the printer-function module's base name) and a version
// resource, and no code of its own beyond one export.
#include "vplat/windows.h"

VPLAT_EXPORT int PsCommonTestHost() { return 1; }
