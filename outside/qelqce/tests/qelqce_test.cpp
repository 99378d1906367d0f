// The colour engine stand-in, loaded as the driver loads it: its data file,
// the batch protocol and its answers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "qelqce/qelqce_api.h"
#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"

namespace {

// Tests the colour engine through its exported names, as a module installed on a temporary
// machine. The fixture installs and loads the library, binds each entry to a typed pointer and
// empties the call log; each test then writes a data file, loads an engine from it and drives
// batches through begin, param, end and convert. The function type given to Bind has to match the
// export, since nothing checks it at run time.
template <typename Fn>
Fn Bind(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class QelqceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string path = std::u16string(vplat::kDriverDirectory) + u"\\qelqce64.dll";
    std::string error;
    ASSERT_TRUE(vplat::install_module(QELQCE_LIBRARY_PATH, path, &error)) << error;
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr);
    load_ = Bind<PFN_QCE_LoadQCE32>(module_, "QCE_LoadQCE32");
    free_ = Bind<PFN_QCE_FreeQCE32>(module_, "QCE_FreeQCE32");
    begin_ = Bind<PFN_QCE_CreateParam_Begin32>(module_, "QCE_CreateParam_Begin32");
    param_ = Bind<PFN_QCE_CreateParam32>(module_, "QCE_CreateParam32");
    end_ = Bind<PFN_QCE_CreateParam_End32>(module_, "QCE_CreateParam_End32");
    delete_ = Bind<PFN_QCE_DeleteParam32>(module_, "QCE_DeleteParam32");
    convert_ = Bind<PFN_QCE_ColorConvert32>(module_, "QCE_ColorConvert32");
    // Bind passes a missing export on as null, so this stops the test before it calls through such
    // a pointer.
    for (const char* name : kQceEntryNames) ASSERT_NE(GetProcAddress(module_, name), nullptr) << name;
    TakeLog();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the path is returned. Each call overwrites the same file.
  std::u16string WriteData(const std::string& text) {
    const std::u16string path = std::u16string(vplat::kDriverDirectory) + u"\\VORLC35.QCD";
    std::ofstream(*vplat::map_path(path), std::ios::binary) << text;
    return path;
  }
  // The first call only asks for the size, terminator included, and leaves the log as it is; the
  // second copies and clears it. An empty log gives size 1, and dropping the terminator makes that
  // an empty text.
  std::string TakeLog() {
    auto take = Bind<DWORD (*)(char*, DWORD)>(module_, "QCE_StandIn_TakeLog");
    std::string text(take(nullptr, 0), '\0');
    take(text.data(), static_cast<DWORD>(text.size()));
    text.pop_back();
    return text;
  }

  // As a member it exists before SetUp installs the module and outlives TearDown, which unloads
  // it.
  vplat::testing::TempMachine machine_;
  HMODULE module_ = nullptr;
  PFN_QCE_LoadQCE32 load_ = nullptr;
  PFN_QCE_FreeQCE32 free_ = nullptr;
  PFN_QCE_CreateParam_Begin32 begin_ = nullptr;
  PFN_QCE_CreateParam32 param_ = nullptr;
  PFN_QCE_CreateParam_End32 end_ = nullptr;
  PFN_QCE_DeleteParam32 delete_ = nullptr;
  PFN_QCE_ColorConvert32 convert_ = nullptr;
};

// The limits come from both images together, so the second one moves the result of the first.
TEST_F(QelqceTest, ABatchIsStretchedOverAllItsImages) {
  const DWORD engine = load_(WriteData("QCD 1\nmode 1 levels 0 255  # stretch to full range\n").c_str());
  ASSERT_NE(engine, 0u);
  // Blue 50..100 over the two images, green 10..200, red 0..255.
  const BYTE first[6] = {50, 10, 0, 75, 200, 255};
  const BYTE second[3] = {100, 100, 128};
  ASSERT_EQ(begin_(engine, 1), 0);
  ASSERT_EQ(param_(engine, first, 2, 1), 0);
  ASSERT_EQ(param_(engine, second, 1, 1), 0);
  ASSERT_EQ(end_(engine), 0);
  BYTE out[6];
  ASSERT_EQ(convert_(engine, first, out, 2, 1), 0);
  // Blue 75 becomes (75 - 50) * 255 / 50 = 127, cut down from 127.5.
  EXPECT_EQ((std::vector<int>(out, out + 6)), (std::vector<int>{0, 0, 0, 127, 255, 255}));
  ASSERT_EQ(convert_(engine, second, out, 1, 1), 0);
  // Green 100 becomes (100 - 10) * 255 / 190 = 120. Red already spans 0..255, so its 128 is copied
  // unchanged.
  EXPECT_EQ((std::vector<int>(out, out + 3)), (std::vector<int>{255, 120, 128}));
  delete_(engine);
  free_(engine);
  // Instance 1 is the first number a freshly loaded engine module hands out.
  EXPECT_EQ(TakeLog(),
            "Load c:\\windows\\system32\\spool\\drivers\\x64\\3\\VORLC35.QCD -> 1\n"
            "Begin 1 mode 1 -> 0\nParam 1 2x1 -> 0\nParam 1 1x1 -> 0\nEnd 1 -> 0\n"
            "Convert 1 2x1 -> 0\nConvert 1 1x1 -> 0\nDelete 1 -> 0\nFree 1\n");
}

TEST_F(QelqceTest, ABatchThatSpansItsLevelsNeedsNoConversion) {
  const DWORD engine = load_(WriteData("QCD 1\nmode 2 levels 16 240\n").c_str());
  // Blue spans 10..250, green 0..255 and red 5..241: each starts at or below 16 and ends at or
  // above 240, so no channel is stretched.
  const BYTE px[6] = {10, 0, 5, 250, 255, 241};
  ASSERT_EQ(begin_(engine, 2), 0);
  ASSERT_EQ(param_(engine, px, 2, 1), 0);
  EXPECT_EQ(end_(engine), kQceNoConversion);
}

// The refused begins leave no batch open, which is why the valid begin after them still succeeds.
TEST_F(QelqceTest, CallsOutOfOrderAndUnknownModesAreRefused) {
  const DWORD engine = load_(WriteData("QCD 1\nmode 1 levels 0 255\n").c_str());
  const BYTE px[3] = {1, 2, 3};
  BYTE out[3];
  EXPECT_NE(param_(engine, px, 1, 1), 0) << "no batch begun";
  EXPECT_NE(begin_(engine, 7), 0) << "no mode 7";
  EXPECT_NE(begin_(engine + 1, 1), 0) << "no such instance";
  ASSERT_EQ(begin_(engine, 1), 0);
  EXPECT_NE(begin_(engine, 1), 0) << "a batch is open";
  EXPECT_NE(convert_(engine, px, out, 1, 1), 0) << "not ended";
}

// In turn: no header, a wrong version, mode 0, a level above 255, an unknown kind and an unknown
// step to fail.
TEST_F(QelqceTest, DataFilesItDoesNotUnderstandLoadNoEngine) {
  for (const char* text : {"", "QCD 2\n", "QCD 1\nmode 0 levels 0 255\n", "QCD 1\nmode 1 levels 0 300\n",
                           "QCD 1\nmode 1 curves\n", "QCD 1\nmode 1 levels 0 255 fail later\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(load_(WriteData(text).c_str()), 0u);
  }
  EXPECT_EQ(load_(u"c:\\missing.qcd"), 0u);
  EXPECT_EQ(load_(WriteData(std::string(70000, '#')).c_str()), 0u) << "over 64 KiB";
}

TEST_F(QelqceTest, ModesCanBeMadeToFailEachStep) {
  const DWORD engine = load_(WriteData("QCD 1\nmode 3 levels 0 255 fail convert\nmode 4 levels 0 255 fail begin\n").c_str());
  // The channels span 1..9, 2..9 and 3..9, short of 0..255, so the end answers 0 and the test gets
  // as far as the failing conversion.
  const BYTE px[6] = {1, 2, 3, 9, 9, 9};
  BYTE out[6];
  // A begin made to fail leaves the batch closed, so mode 3 can begin on the same engine.
  EXPECT_NE(begin_(engine, 4), 0);
  ASSERT_EQ(begin_(engine, 3), 0);
  ASSERT_EQ(param_(engine, px, 2, 1), 0);
  ASSERT_EQ(end_(engine), 0);
  EXPECT_NE(convert_(engine, px, out, 2, 1), 0);
}

}  // namespace
