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
// failed, or that the model database is damaged, naming its file; a printer
// whose driver has no model database (its data file is none) is no failure:
// model() is null then, and there is nothing to check against. A database
// that cannot be read is no database missing: the checks cannot be made.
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

// Whether a driver's data file `data` names a model database (a PCL
// driver's: the extension DDD).
bool is_model_database_name(const std::string& data);

// That the model database `data` of the driver directory (the driver's
// data file) is damaged, naming the file; nothing when it reads whole, when
// it cannot be read for another cause, or when `data` is no model database.
// The runner asks it after a job failed, so that a damaged database is
// named as the cause whatever the driver said.
std::optional<std::string> damaged_model_database(const std::string& data);

}  // namespace runner
