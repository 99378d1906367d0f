// A machine whose driver directory holds vorlui and the resource file, with
// the test's own copy of the module state set up from vorlui's file, so that
// the code under test reads the resource texts as vorlui does. The test
// program defines VORLUI_TEST_VORLUI and VORLUI_TEST_VORLRES, the built files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/model/model_context.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/module_services.h"

namespace vorlui_test {

class ResourceHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    const std::u16string dir(vplat::kDriverDirectory);
    ASSERT_TRUE(vplat::install_module(VORLUI_TEST_VORLUI, dir + u"\\vorlui.dll", &error)) << error;
    ASSERT_TRUE(vplat::install_module(VORLUI_TEST_VORLRES, dir + u"\\vorlres.vrs", &error)) << error;
    host_ = LoadLibraryW((dir + u"\\vorlui.dll").c_str());
    ASSERT_NE(host_, nullptr);
    InitModulePaths(host_, nullptr);
  }
  void TearDown() override {
    ResetModulePaths();
    if (host_) FreeLibrary(host_);
    vplat::clear_message_boxes();
    vplat::clear_all_failures();
  }

  vplat::testing::TempMachine machine_;
  HMODULE host_ = nullptr;
};

#ifdef VORL_MODEL_DIR
// The same with the sample printer's model database (and its resource
// modules) in the driver directory, opened; the test program defines
// VORL_MODEL_DIR, where the build puts them.
class ModelHostTest : public ResourceHostTest {
 protected:
  void SetUp() override {
    ResourceHostTest::SetUp();
    const std::u16string dir(vplat::kDriverDirectory);
    for (const char* file : {"VORLC35.DDD", "VORLBASE.DDD", "vorlmdl.vrs", "vorlmdl2.vrs"}) {
      std::string error;
      ASSERT_TRUE(vplat::install_module(std::filesystem::path(VORL_MODEL_DIR) / file,
                                        dir + u"\\" + vplat::from_utf8(file), &error))
          << error;
    }
    model_ = OpenModelDatabaseFile((dir + u"\\VORLC35.DDD").c_str());
    ASSERT_NE(model_, nullptr);
  }
  void TearDown() override {
    CloseModelDatabase(model_);
    ResourceHostTest::TearDown();
  }
  ModelContext* model_ = nullptr;
};
#endif

}  // namespace vorlui_test
