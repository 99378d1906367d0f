// A printer opened with its driver's model database and user-interface DLL,
// as the runner's checks of a job's settings against the model need them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "driver_module.h"
#include "pclcommon/model/model_context.h"
#include "vplat/windows.h"

namespace runner {

struct PrinterCloser {
  void operator()(HANDLE h) const noexcept { ClosePrinter(h); }
};

// Opens `printer`, its model database and the driver's DLL `ui` (which lends
// its module's place, from where the data-access DLL and the resource file
// are found), for the object's life. error() says why a call of the machine
// failed; a printer whose driver has no model database is no failure:
// model() is null then, and there is nothing to check against.
class PrinterModel {
 public:
  PrinterModel(const std::string& printer, const std::string& ui);
  PrinterModel(const PrinterModel&) = delete;
  PrinterModel& operator=(const PrinterModel&) = delete;

  const std::optional<std::string>& error() const { return error_; }
  HANDLE printer() const { return printer_.get(); }
  ModelContext* model() const { return model_.get(); }

 private:
  std::optional<std::string> error_;
  std::unique_ptr<void, PrinterCloser> printer_;
  UniqueModelContext model_;
  std::optional<DriverModule> driver_;
};

}  // namespace runner
