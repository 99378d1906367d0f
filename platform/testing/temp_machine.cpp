/*
 * Gives a test a machine of its own in a temporary directory and maps Windows paths into it for
 * writing files. The machine is opened per process, so construction, reopening and destruction all
 * act on that shared state.
 */
#include "temp_machine.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "vplat/fault.h"
#include "vplat/machine.h"

namespace vplat::testing {

TempMachine::TempMachine() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vplat-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
  // path.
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
  // Setting the variable, to whatever value, keeps the directory. The error code keeps a failed
  // removal from throwing out of the destructor.
  if (!std::getenv("VPLAT_KEEP_TEST_ROOT")) std::filesystem::remove_all(root_, ec);
}

void TempMachine::reopen() {
  close_machine();
  std::string error;
  if (!open_machine(root_, &error)) throw std::runtime_error("open_machine: " + error);
}

bool TempMachine::write_file(std::u16string_view path, std::span<const std::uint8_t> bytes) const {
  const auto host = map_path(path);
  if (!host) return false;
  std::error_code ec;
  // An error here is not tested separately: without the folder the stream fails to open, and
  // good() then answers false.
  std::filesystem::create_directories(host->parent_path(), ec);
  std::ofstream out(*host, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

}  // namespace vplat::testing
