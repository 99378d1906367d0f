/*
 * Fills the driver directory of the test's machine and clears the common library's state after
 * each test. Install copies a built module there, and SetUpHost loads that copy and gives its
 * handle to InitModulePaths. Files are reached through HostPath, which turns a Windows path into
 * one of the host. The library's paths, log state and caches outlive the fixture object, so
 * TearDown has to reset them or the next test would see them.
 */
#include "common_fixture.h"

#include <fstream>
#include <sstream>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/log/trace_log.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"

void DriverDirectoryTest::TearDown() {
  ResetModulePaths();
  ResetTraceLogState();
  ResetCountryCache();
  ResetSystemUtilityCache();
  // The host is released last, after the module paths that were set up with it are reset. It is
  // null when the test never called SetUpHost.
  if (host_) FreeLibrary(host_);
  host_ = nullptr;
}

std::u16string DriverDirectoryTest::DriverPath(std::u16string_view name) {
  return std::u16string(vplat::kDriverDirectory) + u"\\" + std::u16string(name);
}

void DriverDirectoryTest::Install(const char* built, std::u16string_view name) {
  std::string error;
  ASSERT_TRUE(vplat::install_module(built, DriverPath(name), &error)) << error;
}

HMODULE DriverDirectoryTest::SetUpHost(const char* built, std::u16string_view name) {
  Install(built ? built : PCL_TEST_HOST, name);
  host_ = LoadLibraryW(DriverPath(name).c_str());
  EXPECT_NE(host_, nullptr);
  InitModulePaths(host_, nullptr);
  return host_;
}

std::filesystem::path DriverDirectoryTest::HostPath(std::u16string_view windows_path) {
  const auto path = vplat::map_path(windows_path);
  EXPECT_TRUE(path.has_value());
  return path.value_or(std::filesystem::path());
}

std::string DriverDirectoryTest::ReadMachineFile(std::u16string_view windows_path) {
  std::ifstream in(HostPath(windows_path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void DriverDirectoryTest::WriteMachineFile(std::u16string_view windows_path, std::string_view content) {
  const auto path = HostPath(windows_path);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}
