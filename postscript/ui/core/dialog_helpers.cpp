// Message boxes and the printer type.
#include "core/dialog_helpers.h"

#include <cstdint>

#include "core/resource_ids.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/log/log.h"
#include "pscommon/module/printer_functions.h"

namespace tamsui {

bool LoadResourceString(UINT id, WCHAR* buffer, int chars) {
  const HMODULE module = pscommon::GetPrinterFunctionModule();
  return module && buffer && chars > 0 && LoadStringW(module, id, buffer, chars) > 0;
}

int ShowResourceMessage(HWND owner, const WCHAR* text, UINT type) {
  WCHAR message[1024] = {};
  const auto id = reinterpret_cast<std::uintptr_t>(text);
  if (id < 0x10000) {
    if (!LoadResourceString(static_cast<UINT>(id), message, 1024)) return 0;
    text = message;
  }
  WCHAR caption[256] = {};
  if (!LoadResourceString(res::kMessageCaption, caption, 256)) return 0;
  return MessageBoxW(owner, text, caption, type);
}

bool GetPrinterType(HANDLE printer, WORD* type) {
  char product[65] = {};
  DWORD size = sizeof product;
  if (!type || !pscommon::GetPpdProductName(printer, product, &size)) return false;
  WORD answer = 0;
  if (!pscommon::CallPrinterFunction(pscommon::PrinterFunctionId::PrinterType, 0, product, &answer) || answer == 0) {
    PS_LOG(Error, "GetPrinterType", "Not support KVPS_PRNFUNC_GETPRINTERTYPE. szProductName=[%s]", product);
    return false;
  }
  *type = answer;
  return true;
}

}  // namespace tamsui
