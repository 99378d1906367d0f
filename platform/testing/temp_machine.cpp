#include "temp_machine.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "vplat/fault.h"
#include "vplat/machine.h"

namespace vplat::testing {

TempMachine::TempMachine() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vplat-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  std::string error;
  if (!open_machine(root_, &error)) throw std::runtime_error("open_machine: " + error);
  clear_all_failures();
}

TempMachine::~TempMachine() {
  clear_all_failures();
  close_machine();
  std::error_code ec;
  if (!std::getenv("VPLAT_KEEP_TEST_ROOT")) std::filesystem::remove_all(root_, ec);
}

void TempMachine::reopen() {
  close_machine();
  std::string error;
  if (!open_machine(root_, &error)) throw std::runtime_error("open_machine: " + error);
}

}  // namespace vplat::testing
