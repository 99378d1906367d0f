// Module set-up: the paths recorded at attach, the resource file loaded on
// first use and freed at the last release, and the user-defined paper name
// read from it.
#include <gtest/gtest.h>

#include <string>

#include "common_fixture.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/text_services.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"

namespace {

class ModuleSetupTest : public DriverDirectoryTest {};

std::u16string Directory() {
  WCHAR dir[MAX_PATH] = {};
  EXPECT_EQ(GetModuleDirectory(dir, sizeof dir), 1);
  return dir;
}

std::u16string PaperName(UINT n) {
  WCHAR name[64] = {};
  EXPECT_EQ(MakeUserDefinedPaperName(n, name, 64), 1);
  return name;
}

TEST_F(ModuleSetupTest, RecordsTheModuleAndItsDirectory) {
  EXPECT_EQ(GetDriverModuleHandle(), nullptr);
  const HMODULE host = SetUpHost();
  EXPECT_EQ(GetDriverModuleHandle(), host);
  EXPECT_EQ(Directory(), std::u16string(vplat::kDriverDirectory) + u"\\");

  // A second user changes nothing; the last release clears the handle.
  InitModulePaths(nullptr, u"c:\\elsewhere\\other.dll");
  EXPECT_EQ(GetDriverModuleHandle(), host);
  ReleaseModulePaths();
  EXPECT_EQ(GetDriverModuleHandle(), host);
  ReleaseModulePaths();
  EXPECT_EQ(GetDriverModuleHandle(), nullptr);
  EXPECT_EQ(Directory(), u"");
}

TEST_F(ModuleSetupTest, TakesTheGivenPathWhenTheModuleHasNoFileName) {
  InitModulePaths(nullptr, u"c:\\drivers\\pcl\\vorlgfx.dll");
  EXPECT_EQ(Directory(), u"c:\\drivers\\pcl\\");
}

// A module whose own path cannot be read has no directory; what is built
// on the directory fails naming why the path was not read.
TEST_F(ModuleSetupTest, APathThatCannotBeReadIsTheCauseOfWhatNeedsIt) {
  Install(PCL_TEST_VORLRES, u"vorlres.vrs");
  Install(PCL_TEST_HOST, u"vorlui.dll");
  host_ = LoadLibraryW(DriverPath(u"vorlui.dll").c_str());
  ASSERT_NE(host_, nullptr);
  {
    vplat::ScopedFailure unread("GetModuleFileNameW", ERROR_ACCESS_DENIED);
    InitModulePaths(host_, nullptr);
  }
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(Directory(), u"");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetResourceModule(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  WCHAR sibling[MAX_PATH];
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  EXPECT_FALSE(BuildModuleSiblingPath(host_, kDataAccessFileNameStringId, sibling));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(ModuleSetupTest, DirectoryNeedsAFullPathBuffer) {
  SetUpHost();
  WCHAR dir[MAX_PATH];
  dir[0] = u'#';
  EXPECT_EQ(GetModuleDirectory(dir, 518), 0);
  EXPECT_EQ(dir[0], u'#');
  EXPECT_EQ(GetModuleDirectory(dir, 520), 1);
  EXPECT_EQ(GetModuleDirectory(nullptr, 520), 0);
}

TEST_F(ModuleSetupTest, LoadsTheResourceFileOnFirstUseAndFreesItAtTheLastRelease) {
  Install(PCL_TEST_VORLRES, u"vorlres.vrs");
  SetUpHost();
  InitModulePaths(host_, nullptr);  // a second user
  EXPECT_EQ(GetModuleHandleW(u"vorlres.vrs"), nullptr);

  const HMODULE resources = GetResourceModule();
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"vorlres.vrs"), resources);
  EXPECT_EQ(GetResourceModule(), resources);
  EXPECT_EQ(vplat::module_reference_count(resources), 1);

  ReleaseModulePaths();
  EXPECT_EQ(GetModuleHandleW(u"vorlres.vrs"), resources);
  ReleaseModulePaths();
  EXPECT_EQ(GetModuleHandleW(u"vorlres.vrs"), nullptr);
}

// The resource file is loaded without running any code of it.
TEST_F(ModuleSetupTest, ResourceFileIsLoadedWithoutRunningItsEntry) {
  Install(PCL_TEST_ENTRY_MODULE, u"vorlres.vrs");
  SetUpHost();
  const HMODULE resources = GetResourceModule();
  ASSERT_NE(resources, nullptr);
  using EntryCallsProc = int (*)();
  const auto entry_calls =
      reinterpret_cast<EntryCallsProc>(reinterpret_cast<void (*)()>(GetProcAddress(resources, "EntryCalls")));
  ASSERT_NE(entry_calls, nullptr);
  EXPECT_EQ(entry_calls(), 0);
}

TEST_F(ModuleSetupTest, ResetAtDetachFreesTheResourceFileWhateverTheCount) {
  Install(PCL_TEST_VORLRES, u"vorlres.vrs");
  SetUpHost();
  InitModulePaths(host_, nullptr);
  InitModulePaths(host_, nullptr);
  ASSERT_NE(GetResourceModule(), nullptr);
  ResetModulePaths();
  EXPECT_EQ(GetModuleHandleW(u"vorlres.vrs"), nullptr);
  EXPECT_EQ(GetDriverModuleHandle(), nullptr);
  // Nothing is loaded without a set-up.
  EXPECT_EQ(GetResourceModule(), nullptr);
}

TEST_F(ModuleSetupTest, MissingOrUnreachableResourceFileGivesNoModule) {
  SetUpHost();
  EXPECT_EQ(GetResourceModule(), nullptr);
  TearDown();

  // The resource file's name does not fit a path with the directory.
  Install(PCL_TEST_VORLRES, u"vorlres.vrs");
  SetUpHost(PCL_TEST_HOST_LONG, u"vorlui.dll");
  EXPECT_EQ(GetResourceModule(), nullptr);
}

TEST_F(ModuleSetupTest, UserDefinedPaperNameFromTheResourceFile) {
  Install(PCL_TEST_VORLRES, u"vorlres.vrs");
  SetUpHost();
  EXPECT_EQ(PaperName(0), u"User Defined 1");
  EXPECT_EQ(PaperName(19), u"User Defined 20");
}

TEST_F(ModuleSetupTest, UserDefinedPaperNameDropsTrailingDigits) {
  Install(PCL_TEST_PAPER_DIGITS_VRS, u"vorlres.vrs");  // "Custom Paper 12"
  SetUpHost();
  EXPECT_EQ(PaperName(4), u"Custom Paper 5");
}

TEST_F(ModuleSetupTest, UserDefinedPaperNameWithoutResourceFile) {
  SetUpHost();
  EXPECT_EQ(PaperName(4), u"ユーザー定義5");

  WCHAR small[6];
  EXPECT_EQ(MakeUserDefinedPaperName(4, small, 6), 0);  // seven characters and the terminator
  EXPECT_EQ(small[0], u'\0');
  EXPECT_EQ(MakeUserDefinedPaperName(4, nullptr, 6), 0);
}

}  // namespace
