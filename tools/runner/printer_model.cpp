// A printer opened with its driver's model database and user-interface DLL.
#include "printer_model.h"

#include "vplat/machine.h"

namespace runner {

PrinterModel::PrinterModel(const std::string& printer, const std::string& ui) {
  std::u16string name = vplat::from_utf8(printer);
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) {
    error_ = "cannot open the printer " + printer + " (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  printer_.reset(h);
  model_.reset(OpenModelDatabase(h));
  if (!model_) return;
  driver_.emplace(ui);
  if (!driver_->loaded()) {
    error_ = "cannot load " + ui + " (error " + std::to_string(GetLastError()) + ")";
  }
}

}  // namespace runner
