// Stand-in services around modules, for tools and tests: putting a built
// module into the machine under its Windows name, and naming the program's
// own file. Deliverables never include this header.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "vplat/types.h"

namespace vplat {

// Copies the host file `built` (a built library or resource module file) into
// the open machine as `windows_path` (for example
// "c:\windows\system32\spool\drivers\x64\3\vorldata.dll"), making its
// directories. The copy is written beside the target and renamed over it, so
// a module loaded from the old file keeps its image. False with a reason when
// the path is refused or the copy fails.
VPLAT_API bool install_module(const std::filesystem::path& built, std::u16string_view windows_path,
                              std::string* error = nullptr);

// Writes `bytes` into the open machine as the file `windows_path` the same
// way: whole, beside the target, then renamed over it.
VPLAT_API bool install_file_contents(std::string_view bytes, std::u16string_view windows_path,
                                     std::string* error = nullptr);

// The Windows path of the running program (GetModuleFileNameW(NULL)); its
// directory is the application directory of the module search. By default
// "c:\windows\system32\<program name>.exe", which an empty path restores.
VPLAT_API std::u16string application_path();
VPLAT_API void set_application_path(std::u16string_view windows_path);

// The number of references a module holds (0 for a handle that names no
// loaded module; the application and system modules answer 1).
VPLAT_API long module_reference_count(HMODULE module);

// Whether the loaded `module` exports `name`, read from its export table as
// a loader reads it, past any failure armed for GetProcAddress: a tool tells
// a lookup that failed from an entry the module does not have.
VPLAT_API bool module_exports(HMODULE module, std::string_view name);

}  // namespace vplat
