// The host driver's product version, as its user-interface module's version
// resource gives it.
#pragma once

#include <cstddef>

#include "vplat/windows.h"

namespace tamsui {

// The "ProductVersion" text of the printer driver's configuration file, in
// the first language its version resource lists, into `buffer` of
// `capacity` characters (terminated). False when any step fails or the
// text does not fit.
[[nodiscard]] bool GetDriverProductVersion(HANDLE printer, WCHAR* buffer, std::size_t capacity);

}  // namespace tamsui
