// Module start-up and shut-down: the heap and its maximum, the module's
// paths, its machine-wide values, the cleanup registry in order, and the
// three modules' DLL entries starting their own copy of the library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ps_fixture.h"
#include "pscommon/log/log.h"
#include "pscommon/module/memory.h"
#include "pscommon/module/module.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace {

using pstest::PsModuleTest;

// The checks are EXPECT ones because ASSERT cannot be used in a function that returns a value. If
// the call fails, the zeroed buffer gives an empty string, so the caller's comparison fails as
// well.
std::u16string Directory() {
  WCHAR dir[MAX_PATH] = {};
  EXPECT_TRUE(pscommon::GetDriverDirectoryW(dir, MAX_PATH));
  return dir;
}

TEST_F(PsModuleTest, StartUpRecordsTheModuleAndItsDirectory) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(pscommon::GetModuleInstance(), host_);
  // The constant has no trailing backslash, while the library's directory ends in one, so it is
  // added here before comparing.
  const std::u16string dir = std::u16string(vplat::kDriverDirectory) + u"\\";
  EXPECT_EQ(Directory(), dir);

  // The W form needs room for the terminator; the ANSI form one byte more.
  WCHAR wide[MAX_PATH];
  // The directory compared below has 40 characters. The wide call therefore fails with room for 40
  // and succeeds with 41, and the ANSI call still fails with 41 and succeeds with 42.
  EXPECT_FALSE(pscommon::GetDriverDirectoryW(wide, dir.size()));
  EXPECT_TRUE(pscommon::GetDriverDirectoryW(wide, dir.size() + 1));
  char ansi[MAX_PATH] = {};
  EXPECT_FALSE(pscommon::GetDriverDirectoryA(ansi, dir.size() + 1));
  ASSERT_TRUE(pscommon::GetDriverDirectoryA(ansi, dir.size() + 2));
  EXPECT_EQ(std::string(ansi), "c:\\windows\\system32\\spool\\drivers\\x64\\3\\");
}

TEST_F(PsModuleTest, PrinterModulePathsTakeTheBaseNameFromStringTwo) {
  ASSERT_TRUE(Start());
  const std::u16string dir = std::u16string(vplat::kDriverDirectory) + u"\\";
  WCHAR path[MAX_PATH] = {};
  for (const char16_t* suffix : {u".kpl", u".cfg", u".chm"}) {
    ASSERT_TRUE(pscommon::GetPrinterModuleFilePath(path, MAX_PATH, suffix));
    EXPECT_EQ(std::u16string(path), dir + u"tamsfr" + suffix);
  }
  // The base name and suffix "tamsfr.kpl" add 10 characters to the directory, so 40 + 10 gives 50
  // characters without the terminator. A buffer of 50 is refused and one of 51 is enough. The
  // ".cfg" suffix is just as long, so the same length serves the ANSI refusal below.
  const std::size_t length = dir.size() + 10;
  EXPECT_FALSE(pscommon::GetPrinterModuleFilePath(path, length, u".kpl"));
  EXPECT_TRUE(pscommon::GetPrinterModuleFilePath(path, length + 1, u".kpl"));

  char ansi[MAX_PATH] = {};
  ASSERT_TRUE(pscommon::GetPrinterModuleFilePathA(ansi, MAX_PATH, ".cfg"));
  EXPECT_EQ(std::string(ansi), "c:\\windows\\system32\\spool\\drivers\\x64\\3\\tamsfr.cfg");
  EXPECT_FALSE(pscommon::GetPrinterModuleFilePathA(ansi, length, ".cfg"));
}

TEST_F(PsModuleTest, AModuleWithoutItsStringsHasNoPrinterModulePathNorRegistryValues) {
  // The value is stored before the start-up, so the zeros read at the end show that a module
  // without its strings does not reach the value, rather than that no value exists.
  SetDriverDword(u"DebugLevel", 4);
  ASSERT_TRUE(Start(PS_TEST_BARE));
  WCHAR path[MAX_PATH] = {};
  // The mark shows that a refused call leaves the caller's buffer as it was, without even an empty
  // string in it.
  path[0] = u'#';
  EXPECT_FALSE(pscommon::GetPrinterModuleFilePath(path, MAX_PATH, u".kpl"));
  EXPECT_EQ(path[0], u'#');
  EXPECT_EQ(pscommon::ReadDriverRegistryDword(u"DebugLevel"), 0u);
  EXPECT_EQ(pscommon::GetDebugLevel(), 0);
}

// The text and binary cases are also four bytes long, the size of a DWORD, so only the stored type
// can tell them apart. The bytes 78 56 34 12 are little-endian and read as 0x12345678.
TEST_F(PsModuleTest, RegistryDwordsAreReadOnlyAsDwords) {
  const DWORD four = 4;
  const struct {
    const char* name;
    DWORD type;
    std::vector<BYTE> bytes;
    DWORD read;
  } cases[] = {
      {"a DWORD", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
      {"a text", REG_SZ, {'4', 0, 0, 0}, 0},
      {"four binary bytes", REG_BINARY, {4, 0, 0, 0}, 0},
  };
  ASSERT_TRUE(Start());
  EXPECT_EQ(pscommon::ReadDriverRegistryDword(u"Missing"), 0u);  // no key at all
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each turn stores under the same name and so replaces the type and data of the turn before.
    SetDriverValue(u"Value", c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    EXPECT_EQ(pscommon::ReadDriverRegistryDword(u"Value"), c.read);
  }
  // Storing another value makes sure that the key exists, so the next read meets a missing value
  // and not a missing key as at the top of the test.
  SetDriverDword(u"Other", four);
  EXPECT_EQ(pscommon::ReadDriverRegistryDword(u"Missing"), 0u);
  EXPECT_EQ(pscommon::ReadDriverRegistryDword(nullptr), 0u);
}

TEST_F(PsModuleTest, HeapMaximumComesFromMaxHeapSize) {
  // This is 2 MiB, sixteen times the 128 KiB maximum below, so it can only be had from a heap that
  // may grow. The bytes 00 00 02 00 are 0x20000, or 131072, and the text case holds the same
  // number as characters to show that its type rules it out.
  constexpr DWORD kLarge = 0x200000;
  const WCHAR text[] = u"131072";
  const struct {
    const char* name;
    DWORD type;
    const void* data;
    DWORD size;
    bool large_block_fits;
  } cases[] = {
      {"missing", 0, nullptr, 0, true},  // first: nothing is stored yet
      {"0: growable", REG_DWORD, "\0\0\0\0", 4, true},
      {"128 KiB", REG_DWORD, "\0\0\2\0", 4, false},
      {"a text: growable", REG_SZ, text, sizeof text, true},
  };
  // The whole module is started and ended in each turn because the maximum takes effect when the
  // heap is made. The order counts, as a stored value stays for later turns and the missing case
  // must come first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.data) SetDriverValue(u"MaxHeapSize", c.type, c.data, c.size);
    ASSERT_TRUE(Start());
    void* block = pscommon::AllocMemory(kLarge);
    EXPECT_EQ(block != nullptr, c.large_block_fits);
    // In the 128 KiB case the block is null, so this call also relies on FreeMemory accepting a
    // null pointer.
    pscommon::FreeMemory(block);
    // A small block must still fit under every maximum. It is not freed here, since the shut-down
    // on the next line destroys the heap with it.
    EXPECT_NE(pscommon::AllocMemory(0x1000), nullptr);
    pscommon::TerminateModule();
    FreeLibrary(host_);
    // The handle was just freed, so it is cleared to keep later code from using it before the next
    // start loads the module again.
    host_ = nullptr;
  }
}

TEST_F(PsModuleTest, StartUpFailsAndUndoesItselfWithoutHeapOrFileName) {
  const struct {
    const char* name;
    const char* call;
  } cases[] = {{"no heap", "HeapCreate"}, {"no file name", "GetModuleFileNameW"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The failure lasts only for this inner block, so the checks after it run with working
      // system calls and see what the failed start-up left behind.
      vplat::ScopedFailure failure(c.call, ERROR_NOT_ENOUGH_MEMORY);
      EXPECT_FALSE(Start());
    }
    // A start-up that failed must leave neither a heap to allocate from nor a registry that takes
    // callbacks.
    EXPECT_EQ(pscommon::AllocMemory(16), nullptr);
    EXPECT_FALSE(pscommon::RegisterCleanupCallback([] {}));
    pscommon::TerminateModule();  // as the failed attach's detach does
  }
  // A maximum below the initial size cannot make a heap either.
  SetDriverDword(u"MaxHeapSize", 0x8000);
  // The value 0x8000 is 32 KiB. Here no system call is made to fail by the test: the start-up
  // fails because of the stored maximum alone.
  EXPECT_FALSE(Start());
}

// The callbacks capture nothing, so they reach their record through this static. It outlives a
// single test, which is why the test clears it before use.
std::vector<char>& Ran() {
  static std::vector<char> ran;
  return ran;
}

TEST_F(PsModuleTest, CleanupCallbacksRunLastRegisteredFirstAndAtMostSixteen) {
  Ran().clear();
  ASSERT_TRUE(Start());
  EXPECT_TRUE(pscommon::RegisterCleanupCallback([] { Ran().push_back('A'); }));
  EXPECT_TRUE(pscommon::RegisterCleanupCallback([] { Ran().push_back('B'); }));
  EXPECT_TRUE(pscommon::RegisterCleanupCallback([] { Ran().push_back('C'); }));
  // Three slots are taken, so i = 3 to 15 registers thirteen more and fills all sixteen. The next
  // registration is the seventeenth and must be refused; its 'Q' would show in the record if it
  // ran.
  for (int i = 3; i < 16; ++i) EXPECT_TRUE(pscommon::RegisterCleanupCallback([] { Ran().push_back('.'); }));
  EXPECT_FALSE(pscommon::RegisterCleanupCallback([] { Ran().push_back('Q'); }));
  EXPECT_FALSE(pscommon::RegisterCleanupCallback(nullptr));

  pscommon::TerminateModule();
  // Last registered first gives the thirteen dots, then C, B and A.
  EXPECT_EQ(std::string(Ran().begin(), Ran().end()), std::string(13, '.') + "CBA");
  // Run once: a second shut-down runs nothing.
  pscommon::TerminateModule();
  EXPECT_EQ(Ran().size(), 16u);

  // A new start-up (the module loaded again) has all sixteen slots.
  Ran().clear();
  // The host module is still loaded, so only the library is started again. The lone 'D' afterwards
  // shows that no callback of the first run is left.
  ASSERT_TRUE(pscommon::InitializeModule(host_));
  EXPECT_TRUE(pscommon::RegisterCleanupCallback([] { Ran().push_back('D'); }));
  pscommon::TerminateModule();
  EXPECT_EQ(std::string(Ran().begin(), Ran().end()), "D");
}

TEST_F(PsModuleTest, ShutDownDestroysTheHeapWithItsBlocks) {
  ASSERT_TRUE(Start());
  void* block = pscommon::AllocMemory(64);
  ASSERT_NE(block, nullptr);
  pscommon::TerminateModule();
  // The header lies directly before the address the caller gets, so stepping back one header finds
  // it. After the shut-down the check must answer false for this old address.
  EXPECT_FALSE(pscommon::IsValidMemBlock(reinterpret_cast<pscommon::MemBlockHeader*>(block) - 1));
  EXPECT_EQ(pscommon::AllocMemory(64), nullptr);
}

TEST_F(PsModuleTest, TextConversionsCountWithTheTerminator) {
  // Code page 1252 has one byte for the accented letter, E9, so three letters give 3 bytes and a
  // terminator, 4 in all. The fixed code page keeps the counts independent of the machine. No
  // module is started, as the conversions do not need one.
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "1252"));
  char ansi[8] = {};
  EXPECT_EQ(pscommon::WideToAnsi(ansi, u"\u00e9t\u00e9", sizeof ansi), 4);
  EXPECT_EQ(std::string(ansi), "\xE9t\xE9");
  WCHAR wide[8] = {};
  EXPECT_EQ(pscommon::AnsiToWide(wide, "caf\xE9", 8), 5);
  EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
  EXPECT_EQ(pscommon::WideToAnsi(ansi, nullptr, sizeof ansi), 0);
  EXPECT_EQ(pscommon::WideToAnsi(nullptr, u"x", 8), 0);
  EXPECT_EQ(pscommon::AnsiToWide(nullptr, "x", 8), 0);
  EXPECT_EQ(pscommon::AnsiToWide(wide, "caf\xE9", 4), 0);  // no room for the terminator
}

TEST_F(PsModuleTest, VersionTextComesFromTheProductVersion) {
  ASSERT_TRUE(Start());
  WCHAR text[40] = {};
  ASSERT_TRUE(pscommon::GetModuleVersionText(text, 40));
  EXPECT_EQ(std::u16string(text), u"Version 2.5.1 (Build 302)");
  // The mark shows that a buffer one character too small is left untouched instead of getting a
  // cut text.
  text[0] = u'#';
  EXPECT_FALSE(pscommon::GetModuleVersionText(text, 25));  // 25 characters need 26
  EXPECT_EQ(text[0], u'#');
  EXPECT_TRUE(pscommon::GetModuleVersionText(text, 26));
}

TEST_F(PsModuleTest, NoVersionTextWithoutAVersionResource) {
  ASSERT_TRUE(Start(PS_TEST_BARE));
  WCHAR text[40] = {};
  EXPECT_FALSE(pscommon::GetModuleVersionText(text, 40));
}

// The three modules as the host loads them: each starts its own copy of the
// library in its DLL entry, and does not load when the start-up fails.
TEST_F(PsModuleTest, EachModuleStartsItsCopyOfTheLibraryInItsEntry) {
  const struct {
    const char* built;
    const char16_t* name;
  } modules[] = {
      {PS_TEST_TAMSUI, u"tamsui.dll"},
      {PS_TEST_TAMSREND, u"tamsrend.dll"},
      {PS_TEST_TAMSFR, u"tamsfr.kpl"},
  };
  for (const auto& m : modules) {
    SCOPED_TRACE(std::string(m.built));
    Install(m.built, m.name);
    const std::u16string path = DriverPath(m.name);
    {
      // With no heap the module's DLL entry reports failure, which makes the loader drop the
      // module and return null.
      vplat::ScopedFailure failure("HeapCreate", ERROR_NOT_ENOUGH_MEMORY);
      EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), nullptr);
    }
    // A null handle shows that the failed load left nothing mapped, so the load that follows
    // really runs the entry again.
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
    const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    // The single reference was released above, so the module must be gone before the next one is
    // tried.
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
  }
  // This process's own copy was never started by them.
  EXPECT_EQ(pscommon::GetModuleInstance(), nullptr);
}

}  // namespace
