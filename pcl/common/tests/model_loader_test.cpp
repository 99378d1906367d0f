// Loading model databases from the files of a machine: the driver directory,
// failures of the platform's file calls, resource modules for the texts given
// as references, and opening the database of a printer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "byte_compare.h"
#include "model/model_hooks.h"
#include "model/model_internal.h"
#include "model_test_files.h"
#include "pclcommon/model/model_context.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"

namespace {

using K = ModelRecordKind;

// Drives the model loader against a simulated machine whose files, platform calls and printers the
// tests set up themselves. A test installs its files into this directory, loads a model and base
// file pair through a path built from it, and then reads records or names back. The hooks and
// injected failures are shared state outside the fixture, so they are cleared around each test.
// The trailing backslash lets a file name be appended directly, and the module hook hands out the
// same string, so resource modules are looked for where Install puts them.
const std::u16string kDir = std::u16string(vplat::kDriverDirectory) + u"\\";

// Serves as the module_directory hook: the result says that a directory was given, and out keeps
// the trailing backslash of kDir.
bool DriverDirectory(std::u16string& out) {
  out = kDir;
  return true;
}

class ModelLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetModelHooks(nullptr);
    vplat::clear_all_failures();
  }
  // Some tests end with a database still loaded and others have unloaded it or never got one, so
  // the loaded pointer decides. The unload runs while the hooks of the test are still set.
  void TearDown() override {
    if (model_.loaded) (void)UnloadModelDatabaseFiles(&model_, &base_);
    SetModelHooks(nullptr);
    vplat::clear_all_failures();
  }
  // Returns void because ASSERT_TRUE needs that. A failed install ends this helper but not the
  // calling test, which goes on and fails at its load.
  static void Install(const std::string& built, const std::u16string& name) {
    std::string error;
    ASSERT_TRUE(vplat::install_module(built, kDir + name, &error)) << error;
  }
  // The model file names the base file, so both have to be installed before a load can succeed.
  static void InstallSample() {
    Install(std::string(VORL_MODEL_DIR) + "/VORLC35.DDD", u"VORLC35.DDD");
    Install(std::string(VORL_MODEL_DIR) + "/VORLBASE.DDD", u"VORLBASE.DDD");
  }
  // Needed by tests that expect texts from resource modules; the other hooks keep their defaults.
  void UseModules() {
    ModelHooks hooks;
    hooks.module_directory = DriverDirectory;
    SetModelHooks(&hooks);
  }
  // A name read that fails is recorded with EXPECT, since ASSERT cannot be used in a function that
  // returns a value. The 0 asks for the record itself and not for one of its options.
  std::u16string PaperName(std::uint16_t paper) {
    ModelText text;
    EXPECT_EQ(ReadModelRecordName(&model_, &base_, K::kPaper, paper, 0, text), kPclOk);
    return std::u16string(text.view());
  }
  std::u16string FeatureName(std::uint16_t setting) {
    ModelText text;
    EXPECT_EQ(ReadModelRecordName(&model_, &base_, K::kSettingFeature, setting, 0, text), kPclOk);
    return std::u16string(text.view());
  }

  // Declared first so that it is constructed before the two files and destroyed after them.
  vplat::testing::TempMachine machine_;
  ModelFile model_{};
  ModelFile base_{};
};

TEST_F(ModelLoaderTest, LoadsTheSampleFromTheDriverDirectory) {
  InstallSample();
  ASSERT_EQ(LoadModelDatabaseFiles((kDir + u"VORLC35.DDD").c_str(), &model_, &base_), kPclOk);
  EXPECT_NE(base_.loaded, nullptr);
  ModelRecordPtr paper;
  ASSERT_EQ(FindModelRecord(false, &model_, &base_, K::kPaper, 9, 0, paper), kPclOk);
  // Source 1 is the base file: the search covers both files and the record tells which one it came
  // from.
  EXPECT_EQ(paper->source, 1);
  // Released before the unload, because a parsed record can hold values that point into the bytes
  // of its file.
  paper.reset();
  EXPECT_EQ(UnloadModelDatabaseFiles(&model_, &base_), kPclOk);
  // The extension is compared without regard to case.
  Install(std::string(VORL_MODEL_DIR) + "/VORLC35.DDD", u"vorlc35.ddd");
  // The base file is still there from InstallSample, and the same two ModelFile objects are used
  // again after the unload. This load is left for TearDown to release.
  EXPECT_EQ(LoadModelDatabaseFiles((kDir + u"vorlc35.ddd").c_str(), &model_, &base_), kPclOk);
}

TEST_F(ModelLoaderTest, FilesThatCannotBeRead) {
  EXPECT_EQ(LoadModelDatabaseFiles((kDir + u"VORLC35.DDD").c_str(), &model_, &base_), kPclBadArgument);
  Install(std::string(VORL_MODEL_DIR) + "/VORLC35.DDD", u"VORLC35.DDD");
  // Its base file is missing.
  EXPECT_EQ(LoadModelDatabaseFiles((kDir + u"VORLC35.DDD").c_str(), &model_, &base_), kPclBadArgument);
  // The model file itself could be read, but a base file that fails takes it down too: a load
  // yields both files or neither.
  EXPECT_EQ(model_.loaded, nullptr);
  EXPECT_EQ(base_.loaded, nullptr);
  // An empty file.
  const auto empty = vplat::map_path(kDir + u"EMPTY.DDD");
  ASSERT_TRUE(empty);
  // Opening for writing creates the file, and closing it at once leaves it with zero bytes.
  std::ofstream(*empty).close();
  EXPECT_EQ(LoadModelDatabaseFiles((kDir + u"EMPTY.DDD").c_str(), &model_, &base_), kPclBadArgument);
}

TEST_F(ModelLoaderTest, FailingFileCallsLeaveBothFilesUnloaded) {
  InstallSample();
  struct Case {
    const char* function;
    DWORD error;
    int skip;  // 1: the model file is read, the base file fails
  };
  // The calls are those that open, measure and map a file. With skip 0 the model file fails at
  // once; with skip 1 the first call succeeds for the model file and the second, for the base
  // file, fails.
  const Case cases[] = {
      {"CreateFileW", ERROR_ACCESS_DENIED, 0},        {"CreateFileW", ERROR_SHARING_VIOLATION, 1},
      {"GetFileSize", ERROR_INVALID_HANDLE, 0},       {"CreateFileMappingW", ERROR_NOT_ENOUGH_MEMORY, 0},
      {"MapViewOfFile", ERROR_NOT_ENOUGH_MEMORY, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " skip " + std::to_string(c.skip));
    // Injects one failure after c.skip good calls. It goes out of scope with each round, so no
    // case can disturb the next one or the final load.
    vplat::ScopedFailure failure(c.function, c.error, 1, c.skip);
    // The platform's error is not passed on: access denied, sharing violation and lack of memory
    // all come back as the same code.
    EXPECT_EQ(LoadModelDatabaseFiles((kDir + u"VORLC35.DDD").c_str(), &model_, &base_), kPclBadArgument);
    EXPECT_EQ(model_.loaded, nullptr);
    EXPECT_EQ(base_.loaded, nullptr);
  }
  // With the failures gone the same objects load normally, so a failed load leaves nothing behind
  // that blocks a later one.
  EXPECT_EQ(LoadModelDatabaseFiles((kDir + u"VORLC35.DDD").c_str(), &model_, &base_), kPclOk);
}

TEST_F(ModelLoaderTest, ReferencesReadTheirResourceModules) {
  InstallSample();
  Install(VORL_TEST_STRINGS1, u"vorlmdl.vrs");
  Install(VORL_TEST_STRINGS2, u"vorlmdl2.vrs");
  UseModules();
  ASSERT_EQ(LoadModelDatabaseFiles((kDir + u"VORLC35.DDD").c_str(), &model_, &base_), kPclOk);
  EXPECT_EQ(FeatureName(8), u"Paper Size from module 1");
  // The base file names module 2 in its own item 35.
  EXPECT_EQ(PaperName(9), u"A4 from module 2");
  EXPECT_EQ(model_.shared->references_enabled, 1u);
  // Module 1 stays loaded with the database; module 2 was loaded for its
  // string alone.
  const HMODULE module1 = model_.shared->module1;
  ASSERT_NE(module1, nullptr);
  // Reading names does not add references; the database holds a single one, and the unload gives
  // it back.
  EXPECT_EQ(vplat::module_reference_count(module1), 1);
  EXPECT_EQ(UnloadModelDatabaseFiles(&model_, &base_), kPclOk);
  EXPECT_EQ(vplat::module_reference_count(module1), 0);
}

TEST_F(ModelLoaderTest, MissingModuleTwoReadsItsFallback) {
  InstallSample();
  Install(VORL_TEST_STRINGS1, u"vorlmdl.vrs");
  UseModules();
  ASSERT_EQ(LoadModelDatabaseFiles((kDir + u"VORLC35.DDD").c_str(), &model_, &base_), kPclOk);
  // The paper is read first on purpose. Its reference to module 2 fails and yields the text stored
  // in the file, and the feature read after it shows that module 1 is still used.
  EXPECT_EQ(PaperName(9), u"A4");
  EXPECT_EQ(model_.shared->references_enabled, 1u);
  EXPECT_EQ(FeatureName(8), u"Paper Size from module 1");
}

TEST_F(ModelLoaderTest, MissingModuleOneTurnsReferencesOff) {
  InstallSample();
  Install(VORL_TEST_STRINGS2, u"vorlmdl2.vrs");
  UseModules();
  ASSERT_EQ(LoadModelDatabaseFiles((kDir + u"VORLC35.DDD").c_str(), &model_, &base_), kPclOk);
  // Counting starts after the load, so the total below holds just the attempts made by the name
  // reads.
  vplat::reset_call_counts();
  // This first read tries module 1, fails, falls back to the stored text and clears
  // references_enabled for the whole database.
  EXPECT_EQ(FeatureName(8), u"Paper Size");
  EXPECT_EQ(model_.shared->references_enabled, 0u);
  // Module 2 is there, but references stay off for the database.
  EXPECT_EQ(PaperName(9), u"A4");
  EXPECT_EQ(FeatureName(8), u"Paper Size");
  // Three names were read but one load was tried: once references are off, the later reads go
  // straight to the stored texts.
  EXPECT_EQ(vplat::call_count("LoadLibraryExW"), 1u);
}

// A referenced text is read with a limit of 512 characters: its first 511.
TEST_F(ModelLoaderTest, ReferencedTextsAreCutAt511Characters) {
  Install(VORL_TEST_STRINGS1, u"vorlmdl.vrs");
  UseModules();
  // The leading 06 00 counts the six bytes behind it. FF is an inverted terminator, so the stored
  // text is empty, and F1 03 is 0x03F1, or 1009, low byte first.
  const vtest::Bytes feature = vtest::hex(R"(
      06 00 FF 01 00 F1 03 00   # name: "" with module 1, string 1009
      02 00 00 00 00            # enumeration, no default, no size pair
      02 00 00 00 00 00   02 00 00 00 00 00   02 00 00 00 00 00   # no options, no rules
      00 00                     # no blob
      00 00                     # no second name
    )");
  // Item 35 pairs a module number with its inverted file name, here 1 with vorlmdl.vrs. The
  // header's empty base name goes with the empty base bytes passed to the load.
  const auto db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x500, "M", ""),
                                mtest::Items({{35, vtest::cat({vtest::hex("01 00"), mtest::Inverted("vorlmdl.vrs")})}}),
                                {{K::kSettingFeature, 2, 8, feature}});
  ASSERT_EQ(LoadModelDatabaseFromBytes(db.model, {}, &model_, &base_), kPclOk);
  std::u16string digits;
  // Builds 600 digits, more than the limit. The first 511 are 51 full rounds of ten and one more
  // "0".
  for (int i = 0; i < 60; ++i) digits += u"0123456789";
  EXPECT_EQ(FeatureName(8), digits.substr(0, 511));
}

// Inverted texts are ANSI in the machine's code page.
TEST_F(ModelLoaderTest, TextsFollowTheMachinesCodePage) {
  // Set before the load, so that the whole database is read under this code page.
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  ModelFile model{}, base{};
  // Built by hand from zero bytes, with the version text at offset 64 and the model name at offset
  // 96.
  vtest::Bytes bytes(kModelHeaderSize, 0);
  std::memcpy(bytes.data() + 64, ":1.0.0", 6);
  // The model name: a word of code page 932 (header texts are stored plain).
  const std::uint8_t user[] = {0x83, 0x86, 0x81, 0x5B, 0x83, 0x55, 0x81, 0x5B};
  std::memcpy(bytes.data() + 96, user, sizeof user);
  // Items: all empty but item 17, whose text is the same word, inverted.
  const std::uint8_t inverted[] = {0x09, 0x00, 0x7C, 0x79, 0x7E, 0xA4, 0x7C, 0xAA, 0x7E, 0xA4, 0xFF};
  vtest::Bytes items;
  for (int id = 1; id <= 39; ++id) {
    if (id == 17) {
      items.insert(items.end(), std::begin(inverted), std::end(inverted));
      continue;
    }
    // An empty counted item is just its two-byte zero length, while a fixed item still takes its
    // full size. A wrong width here would shift the items behind it, including item 17.
    const int size = kModelItemShapes[id].counted || kModelItemShapes[id].size == 0 ? 2 : kModelItemShapes[id].size;
    items.insert(items.end(), static_cast<std::size_t>(size), 0);
  }
  const std::uint32_t length = static_cast<std::uint32_t>(items.size());
  // Stored low byte first, and without counting these four bytes themselves.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  bytes.insert(bytes.end(), items.begin(), items.end());
  // The directory: every kind's table the one empty table behind it.
  const std::size_t empty_table = bytes.size() + kModelDirectoryHead + kModelDirectoryEntry * kModelDirectoryOrder.size();
  bytes.insert(bytes.end(), kModelDirectoryHead, 0);
  // Three zero bytes and a four-byte offset make seven bytes per entry, which has to agree with
  // kModelDirectoryEntry or the offset misses the table.
  for (std::size_t k = 0; k < kModelDirectoryOrder.size(); ++k) {
    bytes.insert(bytes.end(), 3, 0);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(empty_table >> (8 * i)));
  }
  bytes.insert(bytes.end(), kModelKindTableHead, 0);
  ASSERT_EQ(LoadModelDatabaseFromBytes(bytes, {}, &model, &base), kPclOk);
  std::unique_ptr<ModelFileHeader> header;
  ASSERT_EQ(ReadModelFileHeader(&model, header), kPclOk);
  // Eight bytes become four characters, two bytes to a character. The plain header text and the
  // inverted item have to decode alike.
  EXPECT_EQ(header->model_name.view(), u"\u30E6\u30FC\u30B6\u30FC");
  EXPECT_EQ(GetModelString(&model, 17, 0).view(), u"\u30E6\u30FC\u30B6\u30FC");
  (void)UnloadModelDatabaseFiles(&model, &base);
}

TEST_F(ModelLoaderTest, OpensTheDatabaseOfAPrinter) {
  InstallSample();
  // The driver's own files are placeholders here; nothing loads them.
  for (const char16_t* name : {u"vorlgfx.dll", u"vorlui.dll"}) {
    const auto host = vplat::map_path(kDir + name);
    ASSERT_TRUE(host);
    std::ofstream(*host) << "placeholder\n";
  }
  // The fields are version, name, environment, driver, data and configuration file. The model file
  // is the data file, which is how a printer leads to its database.
  DRIVER_INFO_2W driver{3, const_cast<LPWSTR>(u"KV-C3550 PCL6"), const_cast<LPWSTR>(u"Windows x64"),
                        const_cast<LPWSTR>(u"vorlgfx.dll"), const_cast<LPWSTR>(u"VORLC35.DDD"),
                        const_cast<LPWSTR>(u"vorlui.dll")};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver))) << GetLastError();
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(u"Office Colour");
  info.pPortName = const_cast<LPWSTR>(u"FILE:");
  // Has to match the name registered with the driver above, since it links the printer to that
  // driver.
  info.pDriverName = const_cast<LPWSTR>(u"KV-C3550 PCL6");
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(printer, nullptr);

  // Static, because lambdas without captures can use these but not ordinary locals.
  static int loads = 0, frees = 0;
  static int policy = 0;
  // Statics outlive the test body, so a repeated run in one process would otherwise start from old
  // counts.
  loads = frees = 0;
  ModelHooks hooks;
  hooks.load_policy = [](ModelContext* context) {
    ++loads;
    // The policy hook runs after the files are loaded, so it may already read from the base file.
    EXPECT_NE(context->base->loaded, nullptr);
    // Only the address of policy matters: it is a token that free_policy must get back unchanged.
    return reinterpret_cast<PolicyRecord*>(&policy);
  };
  hooks.free_policy = [](PolicyRecord* p) {
    EXPECT_EQ(p, reinterpret_cast<PolicyRecord*>(&policy));
    ++frees;
  };
  SetModelHooks(&hooks);

  std::u16string path;
  ASSERT_TRUE(GetPrinterDataFilePath(printer, path));
  EXPECT_TRUE(path.ends_with(u"VORLC35.DDD"));
  ModelContext* context = OpenModelDatabase(printer);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(GetModelName(context, nullptr).view(), u"KV-C3550 PCL6");
  EXPECT_EQ(loads, 1);
  // Closing releases the policy along with the files, once for the one open.
  EXPECT_EQ(CloseModelDatabase(context), 1);
  EXPECT_EQ(frees, 1);
  {
    // Without the driver's data there is no path to a model file, so the open gives null and there
    // is no context to close. The block ends the failure before the null handle is tried.
    vplat::ScopedFailure failure("GetPrinterDriverW", ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(OpenModelDatabase(printer), nullptr);
  }
  EXPECT_EQ(OpenModelDatabase(nullptr), nullptr);
  ClosePrinter(printer);
}

}  // namespace
