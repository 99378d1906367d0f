// The printer the escape fuzz entry points print to: a machine in a new
// temporary directory (unless one is open) with the sample printer's driver
// package installed and its driver loaded, once for the process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "package.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace vorlgfx::fuzzing {

// Ends the process when a step of the fuzz entry point fails.
inline void check(bool ok) {
  if (!ok) std::abort();
}

// The machine directory this process made, removed when it ends: a
// campaign starts many processes and each machine holds the whole package.
inline std::string& MadeMachineDirectory() {
  static std::string dir;
  return dir;
}

// The printer's name; `folder` names the machine's temporary directory.
inline const std::u16string& SamplePrinter(const char* folder) {
  static const std::u16string printer = [folder] {
    if (!vplat::machine_is_open()) {
      std::string dir = (std::filesystem::temp_directory_path() / (std::string(folder) + "-XXXXXX")).string();
      check(::mkdtemp(dir.data()) != nullptr);
      MadeMachineDirectory() = dir;
      check(std::atexit([] {
              vplat::close_machine();
              std::error_code ignored;
              std::filesystem::remove_all(MadeMachineDirectory(), ignored);
            }) == 0);
      check(vplat::open_machine(dir));
    }
    std::string error;
    auto package = runner::read_package(VORLGFX_TEST_PACKAGE, error);
    check(package && runner::install_package(*package, error));
    // A DC that stays open for the process keeps the graphics driver loaded
    // and enabled: each input's DC and job then cost what an application's
    // do, not a load, set-up and unload of the driver as well.
    const std::u16string name = vplat::from_utf8(package->printer);
    static HDC idle = CreateDCW(nullptr, name.c_str(), nullptr, nullptr);
    check(idle != nullptr);
    // Deleted before the machine closes (exit handlers run last first).
    check(std::atexit([] { DeleteDC(idle); }) == 0);
    return name;
  }();
  return printer;
}

}  // namespace vorlgfx::fuzzing
