// The printer's web page, opened by the shell at the address the device
// gives.
#include "pages/shared/web_page.h"

#include <string>

#include "controls/control_event.h"
#include "controls/page_data.h"
#include "core/utilities/ansi_text.h"
#include "drivershared/network_address.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "qeldcm/kvzadc.h"
#include "vplat/user/shell.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// The device-communication module and the two modules it is handed, as the
// model names them (elements 0 to 2 of its list of device files).
constexpr int kDeviceModuleSelector = 6;
constexpr int kAuxModuleSelector = 7;
constexpr int kProbeModuleSelector = 8;
constexpr WORD kWebPageMode = 2;
constexpr DWORD kAddressBytes = 32;

template <typename Fn>
Fn Bind(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A file the model names, as an ANSI text; empty when it names none or a
// name that is not a plain file name.
std::string ModelFileName(ModelFile* model, int selector) {
  ModelText name;
  std::string out;
  if (ReadModelStringBySelector(model, selector, name) != kPclOk || !name.present() || !IsPlainFileName(name.view()) ||
      !WideToAnsiAlloc(name.view(), out))
    return {};
  return out;
}

std::string AnsiSetting(const SettingsView& settings, DDMID id) {
  std::string out;
  const auto text = settings.Text(id);
  if (!text || !WideToAnsiAlloc(*text, out)) return {};
  return out;
}

// The device's network address through the device-communication module;
// empty when it cannot be had.
std::string AskDeviceAddress(ControlEvent* event, SheetState* sheet) {
  ModelText module_name;
  if (ReadModelStringBySelector(sheet->model->model, kDeviceModuleSelector, module_name) != kPclOk ||
      !module_name.present() || !IsPlainFileName(module_name.view()))
    return {};
  WCHAR directory[MAX_PATH] = {};
  if (!GetModuleDirectory(directory, sizeof directory)) return {};
  const std::u16string path = std::u16string(directory) + std::u16string(module_name.view());
  if (path.size() >= MAX_PATH) return {};
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return {};
  const auto open = Bind<kvzadc::OpenDeviceProc>(module, kvzadc::kOpenDevice);
  const auto close = Bind<kvzadc::CloseDeviceProc>(module, kvzadc::kCloseDevice);
  const auto select = Bind<kvzadc::SelectDeviceProc>(module, kvzadc::kSelectDevice);
  const auto set_attribute = Bind<kvzadc::SetAttributeProc>(module, kvzadc::kSetAttribute);
  const auto get_string = Bind<kvzadc::GetValueStringProc>(module, kvzadc::kGetValueString);
  std::string address;
  if (open && close && select && set_attribute && get_string) {
    const std::string aux = ModelFileName(sheet->model->model, kAuxModuleSelector);
    const std::string probe = ModelFileName(sheet->model->model, kProbeModuleSelector);
    if (const kvzadc::DeviceHandle device = open(aux.c_str(), probe.c_str(), 0)) {
      const SettingsView settings = EventSettingsView(event);
      const std::string stored = AnsiSetting(settings, DDMID::DeviceNetworkAddress);
      const std::string model_name = AnsiSetting(settings, DDMID::ModelName);
      std::string port;
      (void)WideToAnsiAlloc(sheet->port_name, port);
      const WORD mode = kWebPageMode;
      // An address the device cannot be tried at still leaves the port.
      if (set_attribute(device, kvzadc::kMode, &mode) == 0) {
        if (!stored.empty()) (void)set_attribute(device, kvzadc::kTryAddress, stored.c_str());
        char buffer[kAddressBytes] = {};
        if (select(device, EventGetPage(event), port.c_str(), model_name.c_str(), nullptr) == 0 &&
            get_string(device, kvzadc::kNetworkAddress, 0, buffer, kAddressBytes) == 0) {
          buffer[kAddressBytes - 1] = '\0';
          address = buffer;
        }
      }
      (void)close(device);
    }
  }
  FreeLibrary(module);
  return address;
}

}  // namespace

std::u16string PrinterWebPageUrl(std::string_view address) {
  if (!IsPlainNetworkAddress(address)) return {};
  return u"http://" + std::u16string(address.begin(), address.end()) + u"/";
}

int OpenPrinterWebPage(ControlEvent* event) {
  SheetState* sheet = GetSheetState(EventGetPage(event));
  if (!sheet || !sheet->model) return 0;
  const std::u16string url = PrinterWebPageUrl(AskDeviceAddress(event, sheet));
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
