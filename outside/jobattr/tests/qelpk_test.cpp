// The job-attribute library stand-in, loaded as the drivers load it: by file
// name from the driver directory, entries bound by name.
#include <gtest/gtest.h>

#include <string>

#include "qelpk/qelpk_api.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"

namespace {

// Checks the job-attribute library through its exported entries, not by linking to it. The fixture
// installs the built library into a temporary machine's driver directory and loads it from there;
// each test then binds entries with this helper and compares texts, sizes and result codes.
// Machine facts supply the user and computer names, and injected failures make them unreadable.
// Since the size argument is both input and output, tests set it again before a call that follows
// a successful one.
template <typename Fn>
Fn bind(HMODULE module, const char* name) {
  // The cast can't check the signature, so Fn must be the type that belongs to this entry name.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class QelpkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string path = std::u16string(vplat::kDriverDirectory) + u"\\qelpk64.dll";
    std::string error;
    // The fatal assertion ends SetUp here, so no load is tried on a module that was not installed.
    ASSERT_TRUE(vplat::install_module(QELPK_LIBRARY_PATH, path, &error)) << error;
    module_ = LoadLibraryW(path.c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped early, so the handle may still be null. The library is
    // freed while machine_ still exists.
    if (module_) FreeLibrary(module_);
  }

  vplat::testing::TempMachine machine_;
  HMODULE module_ = nullptr;
};

TEST_F(QelpkTest, EveryEntryIsExported) {
  for (const char* name : {kPkNupName, kPkHostAddressName, kPkOwnerFromInputAName, kPkOwnerFromInputWName,
                           kPkOwnerFromUserHostName, kPkHostNameExName, kPkIsValidOwnerName}) {
    SCOPED_TRACE(name);
    EXPECT_NE(GetProcAddress(module_, name), nullptr);
  }
}

TEST_F(QelpkTest, NupTextAndSizeOut) {
  auto nup = bind<PFN_PKGetVJCLStringOfNup>(module_, kPkNupName);
  char buffer[18] = {};
  WORD size = sizeof buffer;
  // A value that is no result code, so the check for kPkResultOk proves that the entry wrote it.
  DWORD result = 99;
  ASSERT_TRUE(nup(12, buffer, &size, &result));
  EXPECT_STREQ(buffer, "@NUPC=12");
  EXPECT_EQ(size, 8);
  EXPECT_EQ(result, kPkResultOk);

  size = sizeof buffer;
  EXPECT_FALSE(nup(3, buffer, &size, &result));  // no layout has code 3
  EXPECT_EQ(result, kPkResultBadArgument);

  // The code is never shortened as an owner would be: 8 characters against room for 7 fail the
  // call.
  size = 8;  // "@NUPC=12" needs 9 bytes with its terminator
  EXPECT_FALSE(nup(12, buffer, &size, &result));
  EXPECT_EQ(result, kPkResultNoRoom);
}

TEST_F(QelpkTest, OwnerTextIsCutToTheBuffer) {
  auto owner = bind<PFN_PKGetVJCLStringOfJobOwnerFromInputA>(module_, kPkOwnerFromInputAName);
  char buffer[47] = {};
  // Less than the real buffer, to force the cut: 19 characters fit before the terminator,
  // "@JOOW=5:0:11:" takes 13, and 6 remain for "Ada Lo".
  WORD size = 20;
  ASSERT_TRUE(owner(5, "Ada Lovelace", 0, 11, buffer, &size, nullptr));
  EXPECT_STREQ(buffer, "@JOOW=5:0:11:Ada Lo");
  EXPECT_EQ(size, 19);

  size = 5;  // not even room for the tag
  EXPECT_FALSE(owner(5, "Ada", 0, 0, buffer, &size, nullptr));
  // A null owner is refused before the buffer or size is looked at, so the small size left over
  // doesn't matter here.
  EXPECT_FALSE(owner(5, nullptr, 0, 0, buffer, &size, nullptr));
}

TEST_F(QelpkTest, OwnerFromUserAndHostNames) {
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kUserName, "ada"));
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kComputerName, "LAB7"));
  auto owner = bind<PFN_PKGetVJCLStringOfJobOwnerStringFromUserHostName>(module_, kPkOwnerFromUserHostName);
  auto owner_w = bind<PFN_PKGetVJCLStringOfJobOwnerFromInputW>(module_, kPkOwnerFromInputWName);
  auto host = bind<PFN_PKGetVJCLStringOfHostNameEx>(module_, kPkHostNameExName);
  char buffer[47] = {};
  WORD size = sizeof buffer;
  ASSERT_TRUE(owner(3, 100, 2, buffer, &size, nullptr));
  EXPECT_STREQ(buffer, "@JOOW=3:100:2:ada\\LAB7");

  size = sizeof buffer;
  ASSERT_TRUE(owner_w(4, u"Bo", 1, 7, buffer, &size, nullptr));
  EXPECT_STREQ(buffer, "@JOOW=4:1:7:Bo");

  size = sizeof buffer;
  // A null host makes the entry use the computer name set above.
  ASSERT_TRUE(host(32, buffer, &size, nullptr, nullptr));
  EXPECT_STREQ(buffer, "@HONM=LAB7");
  size = sizeof buffer;
  // Here the limit of 3 characters does the cutting, not the buffer, which has ample room.
  ASSERT_TRUE(host(3, buffer, &size, "printserver", nullptr));
  EXPECT_STREQ(buffer, "@HONM=pri");
}

// A name that cannot be read gives no owner, never one without its user or
// host.
TEST_F(QelpkTest, NoOwnerWhenANameCannotBeRead) {
  auto owner = bind<PFN_PKGetVJCLStringOfJobOwnerStringFromUserHostName>(module_, kPkOwnerFromUserHostName);
  for (const char* failing : {"GetUserNameA", "GetComputerNameA"}) {
    SCOPED_TRACE(failing);
    // The failure lasts for one pass of the loop, so on the second pass the user name reads well
    // and only the host is lacking.
    vplat::ScopedFailure f(failing);
    char buffer[47] = {};
    WORD size = sizeof buffer;
    DWORD result = kPkResultOk;
    EXPECT_FALSE(owner(3, 100, 2, buffer, &size, &result));
    EXPECT_EQ(result, kPkResultNoData);
  }
}

TEST_F(QelpkTest, OwnerValidity) {
  auto valid = bind<PFN_PKIsValidJobOwnerStringCodeAndLengthW>(module_, kPkIsValidOwnerName);
  struct Case {
    const char16_t* owner;
    BOOL valid;
  };
  // The last owner has 34 characters, over the limit of 32. The empty one passes the character
  // loop and fails only because its length is 0.
  for (const Case& c : {Case{u"ada", TRUE}, Case{u"", FALSE}, Case{u"a\"b", FALSE}, Case{u"a\nb", FALSE},
                        Case{u"0123456789012345678901234567890123", FALSE}}) {
    DWORD result = 0;
    EXPECT_EQ(valid(c.owner, &result) != 0, c.valid != 0);
  }
}

}  // namespace
