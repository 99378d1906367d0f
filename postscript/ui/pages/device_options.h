// The installed options the printer page reads from the device: asked of
// the model's module through the device-communication module, selected in
// the host's installable-options items, and written to the host's
// "FeatureKeyword" printer data when the host's own tree does not save them.
#pragma once

#include <span>
#include <vector>

#include "core/sheet_context.h"
#include "vplat/windows.h"

namespace tamsui {

// A feature keyword and the option the device answered for it, each cut
// to 40 characters.
struct DeviceOptionEntry {
  char feature[41];
  char option[41];
};
static_assert(sizeof(DeviceOptionEntry) == 82);

struct DeviceQueryResult {
  std::vector<DeviceOptionEntry> entries;
  WCHAR address[32];  // the device's network address
};

// Asks the device of the sheet's printer for its installed options; the
// options the host lists for their feature are selected in its items. False
// when the device cannot be reached or answers nothing: `answer` is then
// left empty.
[[nodiscard]] bool FetchPrinterDeviceOptions(HWND page, const OEMUIPSPARAM& uips, const SheetContext& context,
                                             DeviceQueryResult* answer);

// Replaces, in the host's "FeatureKeyword", the option of each feature an
// entry names, keeping the host's other records; "FeatureKeywordSize" takes
// the new size. False, with nothing written, when the host's data cannot
// be read.
[[nodiscard]] bool WriteFeatureKeywords(HANDLE printer, std::span<const DeviceOptionEntry> entries);

}  // namespace tamsui
