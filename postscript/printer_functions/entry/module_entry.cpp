// The module entry of tamsfr: its copy of the common library starts at the
// process attach (a failed start-up fails the load) and stops at the detach;
// OupmFunction answers the plug-ins' questions about the printer model.
#include "functions/printer_function.h"
#include "pscommon/module/module.h"

namespace {

BOOL WINAPI PluginDllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return pscommon::RunModuleEntry(instance, reason);
}

}  // namespace

VPLAT_DLL_ENTRY(PluginDllMain)

VPLAT_EXPORT int WINAPI OupmFunction(DWORD function_id, WORD printer_type, LPVOID input, LPVOID output) {
  return tamsfr::AnswerPrinterFunction(function_id, printer_type, input, output);
}
