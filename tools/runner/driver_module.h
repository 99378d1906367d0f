// The PCL driver's user-interface DLL loaded into the runner, with the
// common library's module state set up on it, so that the runner reads and
// writes settings through the driver's data-access DLL and takes texts from
// its resource file, as the driver's own modules do.
#pragma once

#include <string>

#include "vplat/windows.h"

namespace runner {

// The DLL `ui` of the driver directory, loaded for the object's life; all
// undone at the end. One at a time: the module state is the process's.
class DriverModule {
 public:
  explicit DriverModule(const std::string& ui);
  ~DriverModule();
  DriverModule(const DriverModule&) = delete;
  DriverModule& operator=(const DriverModule&) = delete;
  // Whether the DLL and its data-access DLL were loaded.
  bool loaded() const { return module_ && data_access_; }

 private:
  HMODULE module_ = nullptr;
  bool data_access_ = false;
};

}  // namespace runner
