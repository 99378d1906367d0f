// The device's installed options: the model's module reads them from the
// device, the host's items take the ones it lists, and the host's printer
// data takes them all when the host does not save its tree itself.
#include "pages/device_options.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/device_query.h"
#include "core/dialog_helpers.h"
#include "pscommon/log/log.h"
#include "pscommon/module/printer_functions.h"

namespace tamsui {
namespace {

constexpr const char* kContext = "PrinterPage";
// The model's module answers three pairs at most, whatever the count.
constexpr DWORD kLeastPairRoom = 3;
// Larger installable-option data than this is not the host's.
constexpr DWORD kMostFeatureKeywordBytes = 64 * 1024;

void CopyKeyword(char (&to)[41], const char* from) {
  std::memset(to, 0, sizeof to);
  if (from) std::strncpy(to, from, sizeof to - 1);
}

// The index of `option` in the host's option list of `feature`; -1 when
// the host does not list it.
int HostOptionIndex(const OEMUIPSPARAM& uips, const SheetContext& context, const char* feature, const char* option) {
  if (!context.core) return -1;
  DWORD needed = 0;
  const HRESULT first = context.core->EnumOptions(uips.poemuiobj, 0, feature, nullptr, 0, &needed);
  if ((FAILED(first) && first != E_OUTOFMEMORY) || needed == 0) return -1;
  std::string list(needed, '\0');
  if (FAILED(context.core->EnumOptions(uips.poemuiobj, 0, feature, list.data(), needed, &needed))) return -1;
  int index = 0;
  for (std::size_t at = 0; at < list.size() && list[at] != '\0'; ++index) {
    const std::size_t end = list.find('\0', at);
    const std::string_view name(list.data() + at, (end == std::string::npos ? list.size() : end) - at);
    if (name == option) return index;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return -1;
}

// Selects option `index` in the first host item of `feature`, telling the
// host; false when there is no such item or the host refuses.
bool SelectHostOption(const OEMUIPSPARAM& uips, const SheetContext& context, const char* feature, int index) {
  if (!context.host_items || !context.core) return false;
  for (DWORD i = 0; i < context.host_item_count; ++i) {
    OPTITEM& item = context.host_items[i];
    const auto* data = reinterpret_cast<const HOSTITEMDATA*>(item.UserData);
    if (!data || data->cbSize < sizeof(HOSTITEMDATA) || !data->pszKeyword ||
        std::strcmp(data->pszKeyword, feature) != 0)
      continue;
    if (item.Sel == index) return true;
    item.Flags |= OPTIF_CHANGED;
    item.Sel = index;
    return SUCCEEDED(context.core->DrvUpdateUISetting(uips.poemuiobj, &item, 0, OEMCUIP_PRNPROP));
  }
  return false;
}

// The answered pairs kept as entries, each selected in the host's items
// when the host lists it; whether a host item changed.
bool ApplyDeviceOptions(const OEMUIPSPARAM& uips, const SheetContext& context, const char* const* pairs, DWORD count,
                        std::vector<DeviceOptionEntry>& entries) {
  bool changed = false;
  for (DWORD i = 0; i < count; ++i) {
    const char* feature = pairs[2 * i];
    const char* option = pairs[2 * i + 1];
    if (!feature || !option) continue;
    const int index = HostOptionIndex(uips, context, feature, option);
    if (index >= 0 && SelectHostOption(uips, context, feature, index)) changed = true;
    DeviceOptionEntry entry{};
    CopyKeyword(entry.feature, feature);
    CopyKeyword(entry.option, option);
    entries.push_back(entry);
  }
  return changed;
}

}  // namespace

bool FetchPrinterDeviceOptions(HWND page, const OEMUIPSPARAM& uips, const SheetContext& context,
                               DeviceQueryResult* answer) {
  using pscommon::PrinterFunctionId;
  if (!answer) return false;
  answer->entries.clear();
  answer->address[0] = 0;
  DeviceConnectionRequest request;
  if (!PrepareDeviceQuery(uips.hPrinter, page, device_mode::kOptionQuery, &request)) return false;
  WORD type = 0;
  if (!GetPrinterType(uips.hPrinter, &type)) {
    PS_LOG(Error, kContext, "Cannot get a wPrnType.");
    return false;
  }
  DWORD count = 0;
  if (!pscommon::CallPrinterFunction(PrinterFunctionId::DeviceOptionCount, type, nullptr, &count) || count == 0) {
    PS_LOG(Error, kContext, "Not support OPMP_FUNCID_GETDEVICEOPTIONNUM. wPrnType=[%d]", type);
    return false;
  }
  const DWORD room = std::max(count, kLeastPairRoom);
  std::vector<const char*> pairs(2 * std::size_t{room}, nullptr);

  pscommon::DeviceCommParams params{};
  params.size = sizeof params;
  (void)pscommon::CallPrinterFunction(PrinterFunctionId::DeviceCommParams, type, nullptr, &params);
  const pscommon::DeviceCommHandle device = OpenQueryDevice(request, params);
  if (!device) return false;
  pscommon::DeviceQueryInput input{sizeof input, request.module_path, device, 0};
  pscommon::DeviceOptionAnswer device_answer{};
  device_answer.pairs = pairs.data();
  const bool answered =
      pscommon::CallPrinterFunction(PrinterFunctionId::DeviceOptionQuery, type, &input, &device_answer) &&
      device_answer.pair_count != 0;
  if (!answered) {
    CloseQueryDevice(device);
    return false;
  }
  // No more pairs than there is room for, whatever the count says.
  const DWORD answered_pairs = std::min(device_answer.pair_count, room);
  device_answer.network_address[sizeof device_answer.network_address - 1] = '\0';
  if (MultiByteToWideChar(CP_ACP, 0, device_answer.network_address, -1, answer->address,
                          static_cast<int>(std::size(answer->address))) <= 0)
    answer->address[0] = 0;
  answer->address[std::size(answer->address) - 1] = 0;
  (void)ApplyDeviceOptions(uips, context, pairs.data(), answered_pairs, answer->entries);
  CloseQueryDevice(device);
  return true;
}

bool WriteFeatureKeywords(HANDLE printer, std::span<const DeviceOptionEntry> entries) {
  DWORD declared = 0;
  DWORD type = 0;
  DWORD needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeywordSize"), &type, reinterpret_cast<LPBYTE>(&declared),
                      sizeof declared, &needed) != ERROR_SUCCESS ||
      declared == 0 || declared > kMostFeatureKeywordBytes)
    return false;
  std::string old(declared, '\0');
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeyword"), &type, reinterpret_cast<LPBYTE>(old.data()),
                      declared, &needed) != ERROR_SUCCESS)
    return false;
  old.resize(std::min<std::size_t>(needed, declared));

  // Every record of the host's stays, in its order; a feature the device
  // answered takes the device's option. A record cut short ends the walk.
  std::string block;
  for (std::size_t at = 0; at < old.size() && old[at] != '\0';) {
    const std::size_t feature_end = old.find('\0', at);
    if (feature_end == std::string::npos) break;
    const std::size_t option_end = old.find('\0', feature_end + 1);
    if (option_end == std::string::npos) break;
    const std::size_t line_end = old.find('\n', option_end + 1);
    if (line_end == std::string::npos) break;
    const std::string_view feature(old.data() + at, feature_end - at);
    std::string_view option(old.data() + feature_end + 1, option_end - feature_end - 1);
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const DeviceOptionEntry& e) {
      return std::string_view(e.feature, strnlen(e.feature, sizeof e.feature)) == feature;
    });
    if (entry != entries.end()) option = std::string_view(entry->option, strnlen(entry->option, sizeof entry->option));
    block.append(feature).append(1, '\0').append(option).append(1, '\0').append(1, '\n');
    at = line_end + 1;
  }
  block.append(2, '\0');
  DWORD size = static_cast<DWORD>(block.size());
  // The data first: a size written before data that then failed would
  // cut the host's old records short.
  return SetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeyword"), REG_BINARY,
                         reinterpret_cast<LPBYTE>(block.data()), size) == ERROR_SUCCESS &&
         SetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeywordSize"), REG_DWORD,
                         reinterpret_cast<LPBYTE>(&size), sizeof size) == ERROR_SUCCESS;
}

}  // namespace tamsui
