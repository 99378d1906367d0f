// A fresh machine whose driver directory holds what a PCL DLL finds beside
// itself: a host module standing in for vorlui (with the string table the
// common library reads), and on request vorldata and the resource file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "temp_machine.h"
#include "vplat/windows.h"

class DriverDirectoryTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // The Windows path of `name` in the driver directory.
  static std::u16string DriverPath(std::u16string_view name);
  // Copies the built file `built` into the driver directory as `name`.
  void Install(const char* built, std::u16string_view name);
  // Installs the host module as vorlui.dll (or `built` as `name`), loads it
  // and sets up the common library's module paths with it.
  HMODULE SetUpHost(const char* built = nullptr, std::u16string_view name = u"vorlui.dll");
  // The host path of a Windows path of the machine.
  static std::filesystem::path HostPath(std::u16string_view windows_path);
  // The whole content of a file of the machine; empty when it is missing.
  static std::string ReadMachineFile(std::u16string_view windows_path);
  static void WriteMachineFile(std::u16string_view windows_path, std::string_view content);

  vplat::testing::TempMachine machine_;
  HMODULE host_ = nullptr;
};
