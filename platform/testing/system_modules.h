// The system's own modules built beside the platform library (compstui.dll
// and printui.dll), put into the open machine's system directory as the
// system would have them, for tests that open property sheets.
#pragma once

#include <string>

namespace vplat::testing {

// Copies both modules into c:\windows\system32; false (with a test
// failure's reason in `error`) when a copy fails.
bool install_system_modules(std::string* error = nullptr);

}  // namespace vplat::testing
