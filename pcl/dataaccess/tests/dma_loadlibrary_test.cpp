// vorldata as the PCL modules load it: by its file name from the driver
// directory through the platform's module loader, with both entry points
// bound by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_machine.h"
#include "vorldata/dma_exports.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

// An entry point as the type it is bound as (through void(*)(), the generic
// function pointer type).
template <typename Fn>
Fn bind(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

TEST(VorldataModule, LoadsByFileNameFromTheDriverDirectory) {
  vplat::testing::TempMachine machine;
  const auto dir = vplat::map_path(vplat::kDriverDirectory);
  ASSERT_TRUE(dir);
  std::filesystem::create_directories(*dir);
  std::filesystem::copy_file(VORLDATA_LIBRARY_PATH, *dir / "vorldata.dll",
                             std::filesystem::copy_options::overwrite_existing);

  const std::u16string path = std::u16string(vplat::kDriverDirectory) + u"\\vorldata.dll";
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  auto get = bind<PFN_dma_GetValue>(module, kDmaGetValueName);
  auto set = bind<PFN_dma_SetValue>(module, kDmaSetValueName);
  ASSERT_NE(get, nullptr);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(GetProcAddress(module, "dma_NoSuchEntry"), nullptr);

  // One write and read through the bound entry points.
  std::uint8_t block[5368] = {};
  const std::uint8_t copies[2] = {0x03, 0x00};
  EXPECT_EQ(set(0x000C, reinterpret_cast<DEVMODEW*>(block), nullptr, 2, 2, copies), 0);
  WORD type = 0, store = 0;
  LONG size = 0;
  std::uint8_t value[8] = {};
  EXPECT_EQ(get(0x000C, reinterpret_cast<DEVMODEW*>(block), nullptr, &type, &size, value, &store), 0);
  EXPECT_EQ(value[0], 0x03);
  EXPECT_TRUE(FreeLibrary(module));

  EXPECT_EQ(LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\vorldatx.dll").c_str()), nullptr);
}

}  // namespace
