// The binding of the printer-function module and its calls.
#include "pscommon/module/printer_functions.h"

#include <cstdint>

#include "drivershared/handles.h"
#include "module/module_state.h"
#include "pscommon/log/log.h"
#include "pscommon/module/module.h"

namespace pscommon {
namespace {

constexpr const char* kContext = "PrinterFunctions";

bool LoadLocked(ModuleState& s) {
  if (s.function_module && s.function_entry) return true;
  WCHAR path[MAX_PATH] = {};
  if (!GetPrinterModuleFilePath(path, MAX_PATH, kPrinterModuleSuffix)) return false;
  s.function_module.reset();
  s.function_module.reset(LoadLibraryW(path));
  if (!s.function_module) {
    const DWORD error = GetLastError();
    char name[MAX_PATH] = {};
    // A path that cannot be converted is logged empty.
    (void)WideToAnsi(name, path, MAX_PATH);
    PS_LOG(Error, kContext, "Cannot load the Printer DLL [name = %s, err = %lu].", name,
           static_cast<unsigned long>(error));
    return false;
  }
  s.function_entry = reinterpret_cast<OupmFunctionProc>(GetProcAddress(s.function_module.get(), kOupmFunctionName));
  return s.function_entry != nullptr;
}

}  // namespace

bool LoadPrinterFunctionModule() {
  ModuleState& s = State();
  // Two threads loading at once would each take a reference and lose one.
  if (!s.lock_made) return false;
  CriticalSectionHold hold(s.lock);
  return LoadLocked(s);
}

void UnloadPrinterFunctionModule() {
  ModuleState& s = State();
  s.function_entry = nullptr;
  s.function_module.reset();
}

PrinterFunctionAnswer AskPrinterFunction(PrinterFunctionId function, WORD printer_type, LPVOID input, LPVOID output) {
  // A module loaded before answers without a call: no earlier error may
  // stand for this one.
  SetLastError(NO_ERROR);
  if (!LoadPrinterFunctionModule()) {
    if (GetLastError() == NO_ERROR) SetLastError(ERROR_MOD_NOT_FOUND);
    return PrinterFunctionAnswer::Unreachable;
  }
  const OupmFunctionProc entry = State().function_entry;
  DWORD supported = 0;
  // Function 0 takes the id it is asked about in place of its input.
  entry(static_cast<DWORD>(PrinterFunctionId::IsSupported), printer_type,
        reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(function)), &supported);
  if (supported == 0) return PrinterFunctionAnswer::NotOffered;
  entry(static_cast<DWORD>(function), printer_type, input, output);
  return PrinterFunctionAnswer::Answered;
}

bool CallPrinterFunction(PrinterFunctionId function, WORD printer_type, LPVOID input, LPVOID output) {
  return AskPrinterFunction(function, printer_type, input, output) == PrinterFunctionAnswer::Answered;
}

HMODULE GetPrinterFunctionModule() { return LoadPrinterFunctionModule() ? State().function_module.get() : nullptr; }

}  // namespace pscommon
