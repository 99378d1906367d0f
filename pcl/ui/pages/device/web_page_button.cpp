// The printer's web page, opened by the shell at the address the device
// gives.
#include "pages/device/web_page_button.h"

#include <string>

#include "controls/control_event.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "core/utilities/ansi_text.h"
#include "pages/device/device_query.h"
#include "pages/shared/web_page.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/user/shell.h"

using vorl::DDMID;

namespace vorlui {

int OpenPrinterWebPage(ControlEvent* event) {
  HWND page = EventGetPage(event);
  SheetState* sheet = GetSheetState(page);
  if (!sheet || !sheet->model) return 0;
  const SettingsView settings = EventSettingsView(event);
  const auto model_name = settings.Text(DDMID::ModelName);
  if (!model_name) return 0;
  const auto stored = settings.Text(DDMID::DeviceNetworkAddress);
  const DeviceQueryTarget target{page, sheet->printer, sheet->model, sheet->port_name, std::u16string(*model_name)};
  const auto address = QueryWebPageAddress(target, stored ? *stored : std::u16string_view());
  std::string ansi;
  if (!address || !WideToAnsiAlloc(*address, ansi)) return 0;
  const std::u16string url = PrinterWebPageUrl(ansi);
  if (url.empty()) return 0;
  const HINSTANCE started = ShellExecuteW(nullptr, u"open", url.c_str(), u"", u"", SW_SHOW);
  return reinterpret_cast<INT_PTR>(started) > 32 ? 1 : 0;
}

INT_PTR WebPageButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra) {
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  if (message != WM_COMMAND) return result;
  return OpenPrinterWebPage(event) == 1 ? 0 : 1;
}

}  // namespace vorlui
