// A stamp of the printer's store loaded into a job's settings by its name.
#include "named_stamp.h"

#include <memory>
#include <vector>

#include "driver_module.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/stamps/stamp_settings.h"
#include "pclcommon/stamps/stamps_store.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace runner {
namespace {

struct PrinterCloser {
  void operator()(HANDLE h) const noexcept { ClosePrinter(h); }
};

std::string error_of(const std::string& what) { return what + " (error " + std::to_string(GetLastError()) + ")"; }

// The names of the printer's stamps in the store's order; false when the
// store cannot be read.
bool stamp_names(HANDLE printer, ModelContext* model, std::vector<std::u16string>& names) {
  std::uint32_t size = 0;
  std::uint32_t count = 0;
  (void)ListStampNames(printer, nullptr, nullptr, &size, model);  // asks the size
  if (size < sizeof(WCHAR)) return false;
  std::vector<WCHAR> buffer(size / sizeof(WCHAR) + 1, 0);
  if (ListStampNames(printer, buffer.data(), &count, &size, model) != kStampOk) return false;
  for (const WCHAR* n = buffer.data(); *n; n += std::char_traits<WCHAR>::length(n) + 1) names.emplace_back(n);
  return true;
}

}  // namespace

int load_named_stamp(const std::string& printer, const std::string& ui, const std::string& name, std::uint8_t* block,
                     std::uint8_t* record, std::string& error) {
  std::u16string printer_name = vplat::from_utf8(printer);
  HANDLE h = nullptr;
  if (!OpenPrinterW(printer_name.data(), &h, nullptr)) {
    error = error_of("cannot open the printer " + printer);
    return -1;
  }
  const std::unique_ptr<void, PrinterCloser> printer_handle(h);
  // Without a model the store still has its stamps; only a store made anew
  // would miss the machine-wide ones it is copied from.
  const UniqueModelContext model(OpenModelDatabase(h));
  const DriverModule driver(ui);
  if (!driver.loaded()) {
    error = error_of("cannot load " + ui);
    return -1;
  }
  const std::u16string stamp = vplat::from_utf8(name);
  SetLastError(ERROR_SUCCESS);
  const int loaded = LoadStampIntoSettings(h, stamp.c_str(), ChosenStampMode(stamp.c_str()), model.get(),
                                           SettingsView::OfBlock(block, record));
  if (loaded == kStampApplied) return 1;
  if (loaded == kStampNotWritten) {
    error = error_of("the driver could not write the settings of the stamp \"" + name + "\"");
    return -1;
  }
  // A stamp there is but could not be read is the store's failure, not the
  // user's.
  std::vector<std::u16string> names;
  if (StampExists(h, stamp.c_str(), model.get()) != kStampMissing || !stamp_names(h, model.get(), names)) {
    error = error_of("cannot read the stamp \"" + name + "\" of the printer " + printer);
    return -1;
  }
  std::string listed;
  for (const std::u16string& n : names) listed += (listed.empty() ? "\"" : ", \"") + vplat::to_utf8(n) + "\"";
  error = "the printer has no stamp \"" + name + "\"; its stamps are " + (listed.empty() ? "none" : listed) +
          " (an empty name prints no watermark)";
  return 0;
}

}  // namespace runner
