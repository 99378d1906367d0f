// The library as its callers load it: the entry points resolve by name and
// the library entry does nothing but agree.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "vorldata/dma_exports.h"

namespace {

using DllMainProc = BOOL (*)(HINSTANCE, DWORD, LPVOID);

TEST(VorldataLibrary, LoadsAndExportsItsEntryPoints) {
  void* lib = dlopen(VORLDATA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  EXPECT_NE(dlsym(lib, kDmaGetValueName), nullptr);
  EXPECT_NE(dlsym(lib, kDmaSetValueName), nullptr);
  auto dll_main = reinterpret_cast<DllMainProc>(dlsym(lib, "DllMain"));
  ASSERT_NE(dll_main, nullptr);
  EXPECT_EQ(dll_main(nullptr, DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(dll_main(nullptr, DLL_PROCESS_DETACH, nullptr), TRUE);
  // The table and the access code stay inside the module.
  EXPECT_EQ(dlsym(lib, "_ZN4vorl15LookupDataFieldEtPvS0_RNS_12SettingFieldE"), nullptr);
  dlclose(lib);
}

}  // namespace
