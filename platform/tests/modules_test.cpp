// The loader: reference counts, entry functions, procedures, the module
// search and module names.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/whole_file.h"
#include "vplat/windows.h"
#include "stream_read.h"

namespace {

using vplat::testing::TempMachine;

// Ends in a backslash because driver_path appends the file name directly.
constexpr std::u16string_view kDriverDir = u"c:\\windows\\system32\\spool\\drivers\\x64\\3\\";

std::u16string driver_path(std::u16string_view file) { return std::u16string(kDriverDir) + std::u16string(file); }

// The calls the entry module has recorded so far, one letter each: "A" for an attach, "D" for a
// detach. It is empty while the entry has not run.
std::string events() { return vplat::machine_fact("test.events").value_or(""); }

// Builds the string from the returned length, not from the terminator, so a failed call, which
// returns 0, gives an empty string and buf is never read unset.
std::u16string module_file_name(HMODULE h) {
  WCHAR buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(h, buf, MAX_PATH);
  return std::u16string(buf, n);
}

// A machine with the test modules installed in the driver directory.
class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    install(VPLAT_TEST_ENTRY_MODULE, driver_path(u"entry.dll"));
    install(VPLAT_TEST_PLAIN_MODULE, driver_path(u"plain.dll"));
  }
  // A failed ASSERT leaves only this function. A test that calls install in its body goes on to
  // its next line, although it is already marked as failed.
  void install(const char* built, const std::u16string& windows_path) {
    std::string error;
    ASSERT_TRUE(vplat::install_module(built, windows_path, &error)) << error;
  }

  TempMachine machine_;
  const std::u16string entry_ = driver_path(u"entry.dll");
  const std::u16string plain_ = driver_path(u"plain.dll");
};

// Loads count on one handle, whatever the spelling of the path. Two loads give a count of 2 and a
// single "A"; the first free brings it to 1 and runs nothing, the second reaches 0 and adds the
// "D".
TEST_F(Modules, SameFileTwiceSharesOneHandleAndRunsEachEntryOnce) {
  const HMODULE a = LoadLibraryW(entry_.c_str());
  ASSERT_NE(a, nullptr) << GetLastError();
  // Another spelling of the same file.
  const HMODULE b = LoadLibraryW(u"C:\\WINDOWS\\system32\\spool\\drivers\\x64\\3\\ENTRY.DLL");
  EXPECT_EQ(a, b);
  EXPECT_EQ(vplat::module_reference_count(a), 2);
  EXPECT_EQ(events(), "A");
  EXPECT_EQ(vplat::machine_fact("test.entry_handle"), std::to_string(reinterpret_cast<std::uintptr_t>(a)));

  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(events(), "A");
  EXPECT_EQ(GetModuleHandleW(u"entry.dll"), a);
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(events(), "AD");
  EXPECT_EQ(GetModuleHandleW(u"entry.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // The handle names nothing any more.
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetProcAddress(a, "TestAdd"), nullptr);
}

TEST_F(Modules, ProceduresAreTheModulesOwnExportsOnly) {
  const HMODULE h = LoadLibraryW(plain_.c_str());
  ASSERT_NE(h, nullptr) << GetLastError();
  auto value = reinterpret_cast<int (*)()>(GetProcAddress(h, "PlainValue"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 42);

  // Names a plain symbol lookup could find elsewhere: malloc is used by the module but belongs to
  // the C library, LoadLibraryW belongs to the platform, and the entry symbol is not a procedure
  // for callers.
  struct Case {
    const char* name;
  } missing[] = {{"NoSuchEntry"}, {"malloc"}, {"LoadLibraryW"}, {VPLAT_DLL_ENTRY_SYMBOL}};
  for (const auto& c : missing) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, c.name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  }
  // Here the name pointer holds the ordinal 1 instead of a string; the lookup has to recognise
  // that before it reads any characters.
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(MAKEINTRESOURCEA(1))), nullptr);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(Modules, FailingAttachRefusesTheLoadAfterItsDetach) {
  // The entry records its "A" before it looks at this fact, so even a refused attach leaves a
  // trace in the events.
  ASSERT_TRUE(vplat::set_machine_fact("test.fail_attach", "1"));
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(entry_.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  // The loader answers the FALSE from the attach with a detach call, so the module can undo a
  // half-done start; only then does the load fail.
  EXPECT_EQ(events(), "AD");
  EXPECT_EQ(GetModuleHandleW(u"entry.dll"), nullptr);

  ASSERT_TRUE(vplat::set_machine_fact("test.fail_attach", "0"));
  const HMODULE h = LoadLibraryW(entry_.c_str());
  ASSERT_NE(h, nullptr);
  // The refused load left nothing behind, so this one starts afresh and adds a second "A" to the
  // "AD" from before.
  EXPECT_EQ(events(), "ADA");
  FreeLibrary(h);
}

TEST_F(Modules, LoadsWithoutReferencesNeverRunTheEntry) {
  // Both ways map the file without starting it. As no attach ran, the free must not send a detach
  // either, so the events stay empty through both rounds.
  for (DWORD flags : {DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH, LOAD_LIBRARY_AS_DATAFILE}) {
    SCOPED_TRACE(flags);
    const HMODULE h = LoadLibraryExW(entry_.c_str(), nullptr, flags);
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(events(), "");
  }
  // Procedures of a module mapped without references are there; of a data
  // file not.
  HMODULE h = LoadLibraryExW(entry_.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  EXPECT_NE(GetProcAddress(h, "TestAdd"), nullptr);
  FreeLibrary(h);
  h = LoadLibraryExW(entry_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_EQ(GetProcAddress(h, "TestAdd"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  FreeLibrary(h);
}

TEST_F(Modules, LoadForRunningAfterAMappingStartsTheModuleOnce) {
  // Mapping does not start the module, but it does take a reference. The later plain load finds
  // the same image, runs the attach then, and raises the count to 2.
  const HMODULE mapped = LoadLibraryExW(entry_.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(events(), "");
  const HMODULE running = LoadLibraryW(entry_.c_str());
  EXPECT_EQ(running, mapped);
  EXPECT_EQ(events(), "A");
  // The detach waits for the last reference of either kind: freeing the running load leaves the
  // mapping's reference, and only the second free gives "AD".
  FreeLibrary(running);
  EXPECT_EQ(events(), "A");
  FreeLibrary(mapped);
  EXPECT_EQ(events(), "AD");
}

TEST_F(Modules, AnAttachMayLoadAnotherModuleAndItsDetachFreeIt) {
  // The entry reads this fact during its attach and calls LoadLibraryW itself, so the loader is
  // entered again while the outer load is still in progress; a lock that cannot be taken twice by
  // one thread would hang here.
  ASSERT_TRUE(vplat::set_machine_fact("test.attach_loads", vplat::to_utf8(plain_)));
  const HMODULE h = LoadLibraryW(entry_.c_str());
  ASSERT_NE(h, nullptr);
  const HMODULE helper = GetModuleHandleW(u"plain.dll");
  ASSERT_NE(helper, nullptr);
  // The one reference is the entry module's own. Its detach gives it back, which is why freeing h
  // alone also unloads the helper.
  EXPECT_EQ(vplat::module_reference_count(helper), 1);
  FreeLibrary(h);
  EXPECT_EQ(GetModuleHandleW(u"plain.dll"), nullptr);
}

TEST_F(Modules, TheModuleFindsItselfByAddress) {
  const HMODULE h = LoadLibraryW(entry_.c_str());
  ASSERT_NE(h, nullptr);
  auto self = reinterpret_cast<HMODULE (*)()>(GetProcAddress(h, "TestSelfHandle"));
  ASSERT_NE(self, nullptr);
  // TestSelfHandle asks with the flag that leaves the count unchanged, so the count is still 1
  // afterwards.
  EXPECT_EQ(self(), h);
  EXPECT_EQ(vplat::module_reference_count(h), 1);
  EXPECT_EQ(module_file_name(h), u"c:\\windows\\system32\\spool\\drivers\\x64\\3\\entry.dll");

  // By address with a reference, then by name with one.
  HMODULE again = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCWSTR>(GetProcAddress(h, "TestAdd")), &again));
  EXPECT_EQ(again, h);
  // Each of these two lookups adds a reference, 1 + 1 + 1 = 3, and needs its own FreeLibrary
  // below. The bare name "entry" matches entry.dll with the extension added.
  ASSERT_TRUE(GetModuleHandleExW(0, u"entry", &again));
  EXPECT_EQ(vplat::module_reference_count(h), 3);
  FreeLibrary(h);
  FreeLibrary(h);
  FreeLibrary(h);
  EXPECT_EQ(events(), "AD");
}

TEST_F(Modules, MissingAndForeignFilesAreRefused) {
  // A file that exists but is not a module, so that a bad format can be told apart from a missing
  // file.
  std::ofstream(machine_.drive_c() / "notes.dll") << "just text";
  // Each kind of refusal has its own error code. The path that climbs above the drive's root is
  // refused as a name, not reported as missing, and the trailing dot keeps ".dll" from being added
  // to the directory's name.
  struct Case {
    std::u16string_view name;
    DWORD error;
  } cases[] = {
      {u"c:\\nowhere\\missing.dll", ERROR_MOD_NOT_FOUND},
      {u"missing", ERROR_MOD_NOT_FOUND},
      {u"c:\\notes.dll", ERROR_BAD_EXE_FORMAT},
      {u"c:\\..\\..\\etc\\passwd", ERROR_INVALID_NAME},
      {u"c:\\windows.", ERROR_ACCESS_DENIED},  // a directory
      {u"", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.name));
    SetLastError(0);
    // A string_view has no promise of a terminator, and the call needs one, so the name is copied
    // first.
    const std::u16string name(c.name);
    EXPECT_EQ(LoadLibraryExW(name.c_str(), nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  // The file is there and loads with other flags, so the error can only come from the flag value.
  EXPECT_EQ(LoadLibraryExW(plain_.c_str(), nullptr, 0x100), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Modules, BareNamesAreSearchedInOrder) {
  // The same file name in two directories: which copy is loaded shows the order of the search.
  install(VPLAT_TEST_PLAIN_MODULE, u"c:\\apps\\viewer\\twice.dll");
  install(VPLAT_TEST_PLAIN_MODULE, u"c:\\windows\\system32\\twice.dll");
  install(VPLAT_TEST_PLAIN_MODULE, u"c:\\windows\\system32\\noext");
  // The search takes its first directory from this path, c:\apps\viewer; the program file itself
  // need not exist.
  vplat::set_application_path(u"c:\\apps\\viewer\\viewer.exe");

  struct Case {
    std::u16string_view name;
    std::u16string_view found;
  } cases[] = {
      {u"twice.dll", u"c:\\apps\\viewer\\twice.dll"},   // application directory first
      {u"TWICE", u"c:\\apps\\viewer\\twice.dll"},       // ".dll" added
      {u"plain", u"c:\\windows\\system32\\spool\\drivers\\x64\\3\\plain.dll"},  // driver directory last
      {u"noext.", u"c:\\windows\\system32\\noext"},     // a trailing '.' keeps it without extension
      {u"kernel32", u"c:\\windows\\system32\\KERNEL32.DLL"},  // a module of the platform
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.name));
    const HMODULE h = LoadLibraryW(std::u16string(c.name).c_str());
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(module_file_name(h), c.found);
    // Freed in every round, because a module still loaded would answer its bare name and the next
    // case would not search at all.
    FreeLibrary(h);
  }
  // A loaded module answers its bare name wherever it came from.
  const HMODULE sys = LoadLibraryW(u"c:\\windows\\system32\\twice.dll");
  EXPECT_EQ(LoadLibraryW(u"twice.dll"), sys);
  FreeLibrary(sys);
  FreeLibrary(sys);
  vplat::set_application_path(u"");
}

// A load that succeeds leaves the caller's last error as it was, however
// the module is found (and whether it was loaded already), even when the
// module's entry met an error of its own on the way.
TEST_F(Modules, ASuccessfulLoadKeepsTheLastError) {
  // Not zero, so that a load which clears the last error fails the test just like one which leaves
  // an error of its own.
  constexpr DWORD kBefore = 0x20000BEF;
  // The entry's attach loads a module that is not there.
  vplat::set_machine_fact("test.attach_loads", "missing.dll");
  // The loads are kept as functions, so that each runs right after SetLastError and nothing comes
  // between them.
  struct Case {
    const char* what;
    std::function<HMODULE()> load;
  } cases[] = {
      {"a full path", [&] { return LoadLibraryW(plain_.c_str()); }},
      {"the same path again", [&] { return LoadLibraryW(plain_.c_str()); }},
      {"a bare name found in the last directory searched, its entry failing a load",
       [] { return LoadLibraryW(u"entry"); }},
      {"a module of the platform", [] { return LoadLibraryW(u"kernel32.dll"); }},
      {"the ANSI form", [] { return LoadLibraryA("plain.dll"); }},
      {"a data file", [&] { return LoadLibraryExW(plain_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE); }},
  };
  // The handles are held until the end on purpose: the second case and the ANSI form must meet a
  // module that is already loaded, which takes another way through the loader.
  std::vector<HMODULE> loaded;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(kBefore);
    const HMODULE h = c.load();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), kBefore);
    loaded.push_back(h);
  }
  for (HMODULE h : loaded) FreeLibrary(h);
}

TEST_F(Modules, PlatformModulesAnswerTheStandInsCalls) {
  const HMODULE kernel = GetModuleHandleW(u"KERNEL32");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(GetModuleHandleA("kernel32.dll"), kernel);
  // The procedure found by name is the very function this program is linked with, not a copy or a
  // wrapper.
  EXPECT_EQ(GetProcAddress(kernel, "LoadLibraryExA"), reinterpret_cast<FARPROC>(&LoadLibraryExA));
  EXPECT_EQ(GetProcAddress(kernel, "NoSuchCall"), nullptr);
  // Platform modules are never unloaded: the free succeeds, and the handle is still found
  // afterwards.
  EXPECT_TRUE(FreeLibrary(kernel));
  EXPECT_EQ(GetModuleHandleW(u"kernel32.dll"), kernel);
  EXPECT_EQ(module_file_name(GetModuleHandleW(u"shell32")), u"c:\\windows\\system32\\SHELL32.dll");

  HMODULE by_address = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCWSTR>(&LoadLibraryW), &by_address));
  EXPECT_EQ(by_address, kernel);

  // The program itself.
  vplat::set_application_path(u"c:\\tools\\runner.exe");
  EXPECT_EQ(module_file_name(nullptr), u"c:\\tools\\runner.exe");
  EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(u"runner.exe"));
  vplat::set_application_path(u"");
}

TEST_F(Modules, ModuleFileNameIsCutAsThePlatformCutsIt) {
  const HMODULE h = LoadLibraryW(plain_.c_str());
  ASSERT_NE(h, nullptr);
  WCHAR buf[8];
  SetLastError(0);
  // The path has 49 characters and is cut to 7 and a terminator. The return value is then the
  // buffer size, 8, and not the text's length; the last error tells a cut from a fit.
  EXPECT_EQ(GetModuleFileNameW(h, buf, 8), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u"c:\\wind");

  char narrow[MAX_PATH];
  // When the name fits, the length is returned without the terminator.
  EXPECT_EQ(GetModuleFileNameA(h, narrow, MAX_PATH), plain_.size());
  EXPECT_EQ(std::string(narrow), vplat::to_utf8(plain_));
  FreeLibrary(h);
  EXPECT_EQ(GetModuleFileNameW(h, buf, 8), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(Modules, InjectedFailuresFailTheCall) {
  {
    // The failure ends with the enclosing block, so the same load after it must succeed; a fault
    // that left a half-loaded module would show there.
    vplat::ScopedFailure f("LoadLibraryW", ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(LoadLibraryW(plain_.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  }
  const HMODULE h = LoadLibraryW(plain_.c_str());
  ASSERT_NE(h, nullptr);
  {
    vplat::ScopedFailure f("GetProcAddress", ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(h, "PlainValue"), nullptr);
  }
  // The same handle and name as in the block above: a failed lookup leaves the module usable.
  EXPECT_NE(GetProcAddress(h, "PlainValue"), nullptr);
  FreeLibrary(h);
}

TEST_F(Modules, ReinstallingKeepsTheLoadedImage) {
  const HMODULE h = LoadLibraryW(plain_.c_str());
  ASSERT_NE(h, nullptr);
  // The install puts a new file in the old one's place by a rename, so the pages mapped from the
  // old file stay valid and its code can still be called.
  install(VPLAT_TEST_PLAIN_MODULE, plain_);
  auto value = reinterpret_cast<int (*)()>(GetProcAddress(h, "PlainValue"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 42);
  FreeLibrary(h);
}

// Another process installing the driver puts a new file over a module this
// one has loaded: loading it again by its path is the loaded module, whose
// entry ran once and detaches once.
TEST_F(Modules, ALoadAfterAReinstallIsTheLoadedModule) {
  const HMODULE a = LoadLibraryW(entry_.c_str());
  ASSERT_NE(a, nullptr) << GetLastError();
  install(VPLAT_TEST_ENTRY_MODULE, entry_);
  // The path now leads to a different file on disk, so comparing file identities would miss the
  // loaded module. A second image would show as the events "AA" and a count of 1.
  const HMODULE b = LoadLibraryW(entry_.c_str());
  EXPECT_EQ(a, b);
  EXPECT_EQ(vplat::module_reference_count(a), 2);
  EXPECT_EQ(events(), "A");
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(events(), "A");
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(events(), "AD");
}

// Installers of one machine at once (two print runners meeting a machine
// without the driver) each copy under a name of their own: every install
// succeeds, the module is whole and no copy is left half-way.
TEST_F(Modules, InstallsAtOnceEachSucceedWithAWholeModule) {
  // Both threads count into it, so it must be atomic. They write the same target, 40 installs
  // each, 80 in all.
  std::atomic<int> failed{0};
  auto installer = [&] {
    for (int i = 0; i < 40; ++i) {
      std::string error;
      if (!vplat::install_module(VPLAT_TEST_ENTRY_MODULE, plain_, &error)) ++failed;
    }
  };
  std::thread a(installer), b(installer);
  a.join();
  b.join();
  EXPECT_EQ(failed, 0);
  const auto host = vplat::map_path(plain_);
  ASSERT_TRUE(host);
  // SetUp put the plain module under this name; the entry module's size shows that an install
  // replaced it and that the copy is complete.
  EXPECT_EQ(std::filesystem::file_size(*host), std::filesystem::file_size(VPLAT_TEST_ENTRY_MODULE));
  for (const auto& e : std::filesystem::directory_iterator(host->parent_path()))
    EXPECT_NE(e.path().extension(), ".installing") << e.path();
}

// The names of the files in a folder that end so.
std::vector<std::string> names_ending(const std::filesystem::path& folder, std::string_view end) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().ends_with(end)) out.push_back(e.path().filename().string());
  // Directory iteration has no fixed order; sorting lets callers compare with a written list.
  std::sort(out.begin(), out.end());
  return out;
}

// An installer killed (kill -9) while it copies a module, or once the copy
// is whole but not yet renamed over the module, leaves the module as it
// was and its own file, locked by nobody: the next install into the folder
// removes that file, and no other file, whatever its name ends with.
TEST_F(Modules, AFileAKilledInstallLeftGoesWithTheNextInstallIntoItsFolder) {
  const auto folder = vplat::map_path(kDriverDir);
  ASSERT_TRUE(folder);
  // Two files that only look like leftovers: one has no module name and number, the other lacks a
  // part of the name an install gives. The cleanup must leave both alone.
  std::ofstream(*folder / "notes.installing") << "a user's";
  std::ofstream(*folder / "plain.dll.12.installing") << "not an install's name";
  // The first place dies during the copy, the second with a whole copy not yet renamed. Each round
  // ends with the leftover removed, so the next starts with just the two user files.
  for (const char* place : {"install_copy", "install_rename"}) {
    SCOPED_TRACE(place);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The kill is armed in the child only, so the parent's own installs are not hit. Should the
    // child survive, _exit ends it without running the fixture's destructors, and the signal check
    // below fails.
    if (pid == 0) {
      vplat::kill_at_call(place, 0);
      vplat::install_module(VPLAT_TEST_ENTRY_MODULE, plain_);
      ::_exit(0);
    }
    int status = 0;
    // Waiting first makes sure the child is gone, and with it its lock, before the folder is
    // examined.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    auto left = names_ending(*folder, ".installing");
    std::erase(left, "notes.installing");
    std::erase(left, "plain.dll.12.installing");
    ASSERT_EQ(left.size(), 1u) << "the killed install left no file, or more";
    EXPECT_TRUE(left[0].starts_with("plain.dll." + std::to_string(pid) + ".")) << left[0];
    // Neither place is past the rename, so plain.dll is still the file that SetUp installed.
    EXPECT_EQ(std::filesystem::file_size(*folder / "plain.dll"), std::filesystem::file_size(VPLAT_TEST_PLAIN_MODULE));
    // Any install into the folder does the cleanup, even of another file name.
    ASSERT_TRUE(vplat::install_file_contents("data", driver_path(u"DATA.QCD")));
    EXPECT_EQ(names_ending(*folder, ".installing"),
              (std::vector<std::string>{"notes.installing", "plain.dll.12.installing"}));
  }
}

// An install going on in another process keeps its file while the next
// install into the folder sweeps it, and puts it in place whole after.
TEST_F(Modules, AnInstallLeavesTheFileOfAnotherLiveInstall) {
  const auto folder = vplat::map_path(kDriverDir);
  ASSERT_TRUE(folder);
  // The pipes fix the order: the child writes its file and sends "w", the parent installs its own
  // and sends "g", and only then does the child rename.
  int to_child[2], to_parent[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(to_parent), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Gives the child's file the suffix that installs use, so the parent's cleanup does consider
    // it and spares it for its lock, not for its name.
    static constexpr vplat::ReplacementKind kind{"", "installing", "install"};
    vplat::WholeFile file(*folder / "DATA.QCD", kind);
    char go = 0;
    const bool ok = file.ok() && file.write("theirs", 6) && ::write(to_parent[1], "w", 1) == 1 &&
                    ::read(to_child[0], &go, 1) == 1 && file.put_in_place();
    ::_exit(ok ? 0 : 1);
  }
  char written = 0;
  // Blocks until the child has written its data, so its unfinished file surely exists while the
  // next line sweeps the folder.
  ASSERT_EQ(::read(to_parent[0], &written, 1), 1);
  ASSERT_TRUE(vplat::install_file_contents("mine", driver_path(u"OTHER.QCD")));
  const auto theirs = names_ending(*folder, ".installing");
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_TRUE(theirs[0].starts_with("DATA.QCD." + std::to_string(pid) + ".")) << theirs[0];
  ASSERT_EQ(::write(to_child[1], "g", 1), 1);
  int status = 0;
  // The child's exit code covers its whole sequence, and waiting for it ensures that the rename is
  // done before DATA.QCD is read.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(*folder / "DATA.QCD", std::ios::binary);
  EXPECT_EQ(vtest::ReadAllText(in), "theirs");
  EXPECT_EQ(names_ending(*folder, ".installing"), std::vector<std::string>{});
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) ::close(fd);
}

// A data file written while another process reads it: the reader finds one
// whole version or the other, never a cut one.
TEST_F(Modules, FileContentsInstalledAtOnceAreReadWhole) {
  const std::u16string data = driver_path(u"DATA.QCD");
  // Both versions have the same length and differ in every byte, so a short read or a mix of the
  // two equals neither.
  const std::string first(256 * 1024, 'a'), second(256 * 1024, 'b');
  // Installed before the writer starts, so the reader finds a file from its first round on.
  ASSERT_TRUE(vplat::install_file_contents(first, data));
  const auto host = vplat::map_path(data);
  ASSERT_TRUE(host);
  std::atomic<bool> done{false};
  std::atomic<int> failed{0};
  // Even rounds install the second version and odd ones the first, so every install changes the
  // contents.
  std::thread writer([&] {
    for (int i = 0; i < 60; ++i)
      if (!vplat::install_file_contents(i % 2 ? first : second, data)) ++failed;
    done = true;
  });
  int cut = 0;
  // The file is opened anew in each round. A stream already open goes on reading the file it
  // opened, even when a rename puts another in its place, so it sees one version to the end.
  while (!done) {
    std::ifstream in(*host, std::ios::binary);
    const std::string read = vtest::ReadAllText(in);
    if (read != first && read != second) ++cut;
  }
  writer.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(cut, 0);
}

}  // namespace
