#include "ps_fixture.h"

#include <fstream>
#include <sstream>

#include "pscommon/module/module.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"

namespace pstest {

void PsModuleTest::TearDown() {
  pscommon::TerminateModule();
  if (host_) FreeLibrary(host_);
  host_ = nullptr;
}

std::u16string PsModuleTest::DriverPath(std::u16string_view name) {
  return std::u16string(vplat::kDriverDirectory) + u"\\" + std::u16string(name);
}

void PsModuleTest::Install(const char* built, std::u16string_view name) {
  std::string error;
  ASSERT_TRUE(vplat::install_module(built, DriverPath(name), &error)) << error;
}

void PsModuleTest::SetDriverValue(const char16_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

bool PsModuleTest::Start(const char* built) {
  Install(built, kHostName);
  if (!host_) host_ = LoadLibraryW(DriverPath(kHostName).c_str());
  EXPECT_NE(host_, nullptr);
  return pscommon::InitializeModule(host_);
}

void PsModuleTest::StartLogging(DWORD debug_level) {
  SetDriverDword(u"DebugLevel", debug_level);
  ASSERT_TRUE(Start());
}

std::string PsModuleTest::ReadMachineFile(std::u16string_view windows_path) {
  const auto path = vplat::map_path(windows_path);
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace pstest
