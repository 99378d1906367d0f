// Stand-in services around COM for tests and installers: registering an
// in-process class as the platform keeps it. Deliverables never include this
// header.
#pragma once

#include <string>
#include <string_view>

#include "vplat/types.h"

namespace vplat::com {

// Registers `clsid` as an in-process class served by the module
// `module_path` (HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 with the path
// as its default value and ThreadingModel "Both"). False when the registry
// refuses the write.
VPLAT_API bool register_inproc_class(const CLSID& clsid, std::u16string_view module_path);

// The registry form of a GUID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// upper-case hex.
VPLAT_API std::u16string guid_text(const GUID& guid);

// The number of server modules COM holds loaded now.
VPLAT_API std::size_t loaded_server_count();

}  // namespace vplat::com
