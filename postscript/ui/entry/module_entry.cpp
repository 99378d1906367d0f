// The module entry of tamsui: its copy of the common library starts at the
// process attach (a failed start-up fails the load) and stops at the detach.
#include "pscommon/module/module.h"

namespace {

BOOL WINAPI PluginDllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return pscommon::RunModuleEntry(instance, reason);
}

}  // namespace

VPLAT_DLL_ENTRY(PluginDllMain)
