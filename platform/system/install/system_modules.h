// The system's own modules built beside the platform library (compstui.dll
// and printui.dll), put into the open machine's system directory as a
// machine has them: by the print runner with a printer, and by tests that
// open property sheets.
#pragma once

#include <string>

namespace vplat::system {

// Copies both modules into c:\windows\system32; false (with the reason in
// `error`) when a copy fails.
bool install_system_modules(std::string* error = nullptr);

}  // namespace vplat::system
