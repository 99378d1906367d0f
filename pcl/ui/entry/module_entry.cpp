// The module entry of vorlui: the module state every other part uses (its
// handle, directory and the path of the resource file), the data-access DLL
// vorldata, in the system account the trace log, and the window questions of
// the register of the sheet's temporary files.
#include "core/handover/settings_handover.h"
#include "entry/exports.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/model_cache.h"
#include "pclcommon/settings/settings_access.h"

namespace {

constexpr const WCHAR* kAttach = u"DllInitialize_ATTACH";
constexpr const WCHAR* kDetach = u"DllInitialize_DETACH";

}  // namespace

BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      InitModulePaths(module, nullptr);
      // In the system account the log stays open from the first line on; a
      // log that cannot open leaves tracing off.
      if (IsSystemUser() == 1) (void)OpenSystemTraceLog();
      TraceEnter(kAttach);
      // The module loads without vorldata: every settings call then fails
      // on its own.
      (void)LoadDataAccessLibrary(module);
      // A job opens its printer's model many times; it is read once while
      // the module is loaded and its files stay unchanged.
      KeepModelDatabases(true);
      vorlui::UseWindowsForTempFiles(true);
      TraceExit(kAttach);
      break;
    case DLL_PROCESS_DETACH:
      TraceEnter(kDetach);
      vorlui::UseWindowsForTempFiles(false);
      KeepModelDatabases(false);
      ResetModulePaths();
      UnloadDataAccessLibrary();
      TraceExit(kDetach);
      if (IsSystemUser() == 1) CloseTraceLog();
      break;
    default:
      break;
  }
  return TRUE;
}
VPLAT_DLL_ENTRY(DllInitialize)
