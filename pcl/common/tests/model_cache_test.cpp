// Kept model databases: a file is read once while it is unchanged, read
// again when its model or base file changes in size or write time, and
// everything kept is freed when keeping is turned off; the PDEVs of several
// threads may open the same database while the module turns keeping off.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "model/model_hooks.h"
#include "model/model_internal.h"
#include "pclcommon/model/model_cache.h"
#include "pclcommon/model/model_context.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"
#include "stream_read.h"

namespace {

const std::u16string kDir = std::u16string(vplat::kDriverDirectory) + u"\\";
const std::u16string kModel = kDir + u"VORLC35.DDD";
const std::u16string kBase = kDir + u"VORLBASE.DDD";
// Write times a second apart, from a day in 2022.
constexpr std::uint64_t kDay = 133000000000000000;
constexpr std::uint64_t kSecond = 10000000;
// Threads that read the database at once, and how often each reads it.
constexpr int kThreads = 4;
constexpr int kReadsEach = 25;

bool DriverDirectory(std::u16string& out) {
  out = kDir;
  return true;
}

std::vector<std::uint8_t> BuiltFile(const char* name) {
  std::ifstream in(std::string(VORL_MODEL_DIR) + "/" + name, std::ios::binary);
  return vtest::ReadAllBytes(in);
}

class ModelCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelHooks hooks;
    hooks.module_directory = DriverDirectory;
    SetModelHooks(&hooks);
    vplat::clear_all_failures();
    std::string error;
    ASSERT_TRUE(vplat::install_module(std::string(VORL_MODEL_DIR) + "/vorlmdl.vrs", kDir + u"vorlmdl.vrs", &error));
    ASSERT_TRUE(Write(kModel, BuiltFile("VORLC35.DDD"), kDay));
    ASSERT_TRUE(Write(kBase, BuiltFile("VORLBASE.DDD"), kDay));
    KeepModelDatabases(true);
  }
  void TearDown() override {
    KeepModelDatabases(false);
    SetModelHooks(nullptr);
    vplat::clear_all_failures();
  }

  // Writes the file and gives it a write time of its own, so that a test
  // does not depend on how fine the file system's clock is.
  bool Write(const std::u16string& path, const std::vector<std::uint8_t>& bytes, std::uint64_t write_time) {
    if (!machine_.write_file(path, bytes)) return false;
    return Touch(path, write_time);
  }
  static bool Touch(const std::u16string& path, std::uint64_t write_time) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const FILETIME time{static_cast<DWORD>(write_time), static_cast<DWORD>(write_time >> 32)};
    const BOOL ok = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return ok != 0;
  }

  // Opens the sample, reads a text given by reference to module 1 and its
  // model name, and closes it; the number of files opened on the way.
  unsigned long OpenAndRead(std::u16string& model_name) {
    vplat::reset_call_counts();
    UniqueModelContext context(OpenModelDatabaseFile(kModel.c_str()));
    EXPECT_NE(context, nullptr);
    if (!context) return 0;
    std::uint8_t list_kind = 0;
    std::uint16_t count = 0, error = 0;
    const WCHAR* name = nullptr;
    ModelRecordPtr record;
    EXPECT_EQ(GetFeatureInfo(context.get(), vorl::DDMID::PaperSize, list_kind, count, name, record, &error), 1);
    const ModelText model = GetModelName(context.get(), &error);
    model_name = std::u16string(model.view());
    return vplat::call_count("CreateFileW");
  }

  // Opens the sample, reads its paper sizes and model name and closes it,
  // `times` over; the number of times something was missing or wrong. Safe
  // to run on several threads at once.
  static int ReadsGoneWrong(int times) {
    int wrong = 0;
    for (int i = 0; i < times; ++i) {
      UniqueModelContext context(OpenModelDatabaseFile(kModel.c_str()));
      if (!context) {
        ++wrong;
        continue;
      }
      std::uint8_t list_kind = 0;
      std::uint16_t count = 0, error = 0;
      const WCHAR* name = nullptr;
      ModelRecordPtr record;
      if (GetFeatureInfo(context.get(), vorl::DDMID::PaperSize, list_kind, count, name, record, &error) != 1 ||
          count == 0 || GetModelName(context.get(), &error).view() != u"KV-C3550 PCL6")
        ++wrong;
    }
    return wrong;
  }

  // ReadsGoneWrong(kReadsEach) on kThreads threads, and `beside` (when
  // given) on one more, all let go at the same moment; what each reading
  // thread found wrong.
  static std::array<int, kThreads> ReadOnThreads(const std::function<void()>& beside = nullptr) {
    std::latch start(kThreads + (beside ? 1 : 0));
    std::array<int, kThreads> wrong{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        wrong[t] = ReadsGoneWrong(kReadsEach);
      });
    if (beside)
      threads.emplace_back([&] {
        start.arrive_and_wait();
        beside();
      });
    for (std::thread& thread : threads) thread.join();
    return wrong;
  }

  vplat::testing::TempMachine machine_;
};

TEST_F(ModelCacheTest, AnUnchangedDatabaseIsReadOnce) {
  std::u16string name;
  EXPECT_EQ(OpenAndRead(name), 2u);  // the model file and its base file
  EXPECT_EQ(name, u"KV-C3550 PCL6");
  vplat::reset_call_counts();
  EXPECT_EQ(OpenAndRead(name), 0u);
  EXPECT_EQ(name, u"KV-C3550 PCL6");
  // Module 1 stayed loaded with the kept database.
  EXPECT_EQ(vplat::call_count("LoadLibraryExW"), 0u);
}

// A job keeps its database open while it opens others inside it: each
// context is its own, and none of them reads the files again.
TEST_F(ModelCacheTest, ContextsOpenAtOnceAreDistinct) {
  std::u16string name;
  (void)OpenAndRead(name);
  vplat::reset_call_counts();
  UniqueModelContext job(OpenModelDatabaseFile(kModel.c_str()));
  UniqueModelContext inner(OpenModelDatabaseFile(kModel.c_str()));
  ASSERT_NE(job, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(job->model, inner->model);
  EXPECT_EQ(vplat::call_count("CreateFileW"), 0u);
  std::uint16_t error = 0;
  EXPECT_EQ(GetModelName(job.get(), &error).view(), GetModelName(inner.get(), &error).view());
}

TEST_F(ModelCacheTest, AChangedFileIsReadAgain) {
  std::vector<std::uint8_t> renamed = BuiltFile("VORLC35.DDD");
  renamed.at(kModelNameOffset) = 'X';  // same size, "XV-C3550 PCL6"
  struct Case {
    const char* what;
    std::u16string path;
    std::vector<std::uint8_t> bytes;  // empty: only the write time changes
    const char16_t* name;
  };
  const Case cases[] = {
      {"model rewritten, same size", kModel, renamed, u"XV-C3550 PCL6"},
      {"model touched", kModel, {}, u"KV-C3550 PCL6"},
      {"base touched", kBase, {}, u"KV-C3550 PCL6"},
  };
  std::uint64_t time = kDay;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Write(kModel, BuiltFile("VORLC35.DDD"), time += kSecond));
    std::u16string name;
    (void)OpenAndRead(name);
    EXPECT_EQ(OpenAndRead(name), 0u);
    ASSERT_TRUE(c.bytes.empty() ? Touch(c.path, time += kSecond) : Write(c.path, c.bytes, time += kSecond));
    EXPECT_EQ(OpenAndRead(name), 2u);
    EXPECT_EQ(name, c.name);
  }
}

TEST_F(ModelCacheTest, TurningKeepingOffFreesTheDatabase) {
  std::u16string name;
  (void)OpenAndRead(name);
  UniqueModelContext open(OpenModelDatabaseFile(kModel.c_str()));
  ASSERT_NE(open, nullptr);
  std::uint8_t list_kind = 0;
  std::uint16_t count = 0, error = 0;
  const WCHAR* feature = nullptr;
  ModelRecordPtr record;
  ASSERT_EQ(GetFeatureInfo(open.get(), vorl::DDMID::PaperSize, list_kind, count, feature, record, &error), 1);
  const HMODULE module1 = open->model->shared->module1;
  ASSERT_NE(module1, nullptr);
  KeepModelDatabases(false);
  // The context still open keeps its module; it goes when that closes.
  EXPECT_EQ(vplat::module_reference_count(module1), 1);
  record.reset();
  open.reset();
  EXPECT_EQ(vplat::module_reference_count(module1), 0);
  EXPECT_EQ(OpenAndRead(name), 2u);
}

// A file that cannot be read fails its open once, not twice, while keeping.
TEST_F(ModelCacheTest, AFailedReadIsNotTriedAgainInOneOpen) {
  vplat::ScopedFailure failure("MapViewOfFile", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_EQ(OpenModelDatabaseFile(kModel.c_str()), nullptr);
  std::u16string name;
  EXPECT_EQ(OpenAndRead(name), 2u);
}

// Threads that ask for the database at the same moment share one reading
// of its files and each get a context of their own.
TEST_F(ModelCacheTest, ThreadsReadingAtOnceShareOneReadingOfTheFiles) {
  vplat::reset_call_counts();
  EXPECT_EQ(ReadOnThreads(), (std::array<int, kThreads>{}));
  EXPECT_EQ(vplat::call_count("CreateFileW"), 2u);  // the model file and its base file, once
}

// Keeping turned off and on again (a module detached and attached) while
// other threads open and close the database: every open still reads it
// whole, and nothing kept is used after it was freed.
TEST_F(ModelCacheTest, KeepingTurnedOffAndOnWhileThreadsReadLosesNoRead) {
  EXPECT_EQ(ReadOnThreads([] {
              for (int i = 0; i < kReadsEach; ++i) {
                KeepModelDatabases(false);
                KeepModelDatabases(true);
              }
            }),
            (std::array<int, kThreads>{}));
  // Keeping still works afterwards.
  std::u16string name;
  (void)OpenAndRead(name);
  EXPECT_EQ(OpenAndRead(name), 0u);
}

// The meeting of two threads: one opening the database, stopped where it is
// about to load a resource module, and one in a module's detach (the loader
// lock held) turning keeping off, as a driver's detach does.
std::latch* g_opener_at_load = nullptr;
std::latch* g_loader_held = nullptr;
std::atomic<bool> g_stop_at_load{false};

bool DirectoryStoppingOnce(std::u16string& out) {
  if (g_stop_at_load.exchange(false)) {
    g_opener_at_load->count_down();
    g_loader_held->wait();
  }
  return DriverDirectory(out);
}

void TurnKeepingOffInDetach() {
  g_loader_held->count_down();
  KeepModelDatabases(false);
}

// An open that loads a resource module while a module's detach turns keeping
// off: the loader lock is taken while no cache lock is held, so both finish,
// and the open still gives the whole database.
TEST_F(ModelCacheTest, AnOpenLoadingAModuleDoesNotDeadlockWithADetachTurningKeepingOff) {
  std::string error;
  const std::u16string module_path = kDir + u"detachcall.dll";
  ASSERT_TRUE(vplat::install_module(PCL_TEST_DETACH_CALL_MODULE, module_path, &error)) << error;
  const HMODULE module = LoadLibraryW(module_path.c_str());
  ASSERT_NE(module, nullptr);
  using SetDetachCallProc = void (*)(void (*)());
  const auto set_detach_call =
      reinterpret_cast<SetDetachCallProc>(reinterpret_cast<void (*)()>(GetProcAddress(module, "SetDetachCall")));
  ASSERT_NE(set_detach_call, nullptr);
  set_detach_call(&TurnKeepingOffInDetach);

  ModelHooks hooks;
  hooks.module_directory = DirectoryStoppingOnce;
  SetModelHooks(&hooks);
  std::latch opener_at_load(1), loader_held(1);
  g_opener_at_load = &opener_at_load;
  g_loader_held = &loader_held;
  g_stop_at_load = true;

  // Each side on a thread of its own, so that a deadlock fails the test
  // instead of hanging it.
  std::promise<std::u16string> opened;
  std::future<std::u16string> opened_name = opened.get_future();
  std::thread opener([&opened] {
    UniqueModelContext context(OpenModelDatabaseFile(kModel.c_str()));
    std::uint16_t error = 0;
    opened.set_value(context ? std::u16string(GetModelName(context.get(), &error).view()) : u"(no context)");
  });
  std::promise<BOOL> freed;
  std::future<BOOL> freed_result = freed.get_future();
  std::thread detacher([&freed, &opener_at_load, module] {
    opener_at_load.wait();
    freed.set_value(FreeLibrary(module));
  });

  constexpr auto kHangGuard = std::chrono::seconds(60);
  if (opened_name.wait_for(kHangGuard) != std::future_status::ready ||
      freed_result.wait_for(kHangGuard) != std::future_status::ready) {
    // The two threads hold each other's lock for good: nothing can be
    // cleaned up.
    std::fprintf(stderr, "deadlock: the open and the detach wait for each other's lock\n");
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
  opener.join();
  detacher.join();
  EXPECT_EQ(opened_name.get(), u"KV-C3550 PCL6");
  EXPECT_TRUE(freed_result.get());
  EXPECT_FALSE(g_stop_at_load);
  // Keeping went off during the read: the database was not kept, and the
  // resource module it loaded went with the closed context.
  EXPECT_EQ(GetModuleHandleW((kDir + u"vorlmdl.vrs").c_str()), nullptr);
  g_opener_at_load = nullptr;
  g_loader_held = nullptr;
}

}  // namespace
