// The job's user name, and the list of job records.
#include <gtest/gtest.h>

#include <thread>

#include "core/jobs/job_records.h"
#include "core/jobs/job_user.h"
#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

class JobUserTest : public ::testing::Test {
 protected:
  // A failed ASSERT in here leaves only this helper; the test that called it runs on.
  void SetDefaultUserName(const std::u16string& name) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    // The registry counts bytes, terminator included: "Bob" is stored as (3 + 1) * 2 = 8.
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                             static_cast<DWORD>((name.size() + 1) * 2)));
    RegCloseKey(key);
  }

  vplat::testing::TempMachine machine_;
};

TEST_F(JobUserTest, TheSystemAccountPrintsForTheLastLoggedOnUser) {
  struct Case {
    const char* account;
    const char16_t* default_user;  // null: no value
    BOOL answer;
    const char16_t* name;
  };
  // The answer and the name are separate results. A value that is present but blank or empty still
  // answers TRUE with the substitute name, while a missing value answers FALSE with the same name.
  const Case cases[] = {
      {"Ann", u"Bob", TRUE, u"Ann"},
      {"SYSTEM", u"Bob", TRUE, u"Bob"},
      {"system", u"Bob", TRUE, u"system"},  // only the exact name is the system account
      {"SYSTEM", u" \u3000 ", TRUE, u"UnknownUser"},
      {"SYSTEM", u"", TRUE, u"UnknownUser"},
      {"SYSTEM", nullptr, FALSE, u"UnknownUser"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.account) + " / " + (c.default_user ? vplat::to_utf8(c.default_user) : "none"));
    // Each row gets a machine of its own, or the last row, which sets no value, would find the
    // DefaultUserName written by the row before.
    vplat::testing::TempMachine fresh;
    ASSERT_TRUE(vplat::set_machine_fact("UserName", c.account));
    if (c.default_user) SetDefaultUserName(c.default_user);
    WCHAR name[257] = {};
    DWORD capacity = 257;
    EXPECT_EQ(vorlui::GetPrintUserName(name, &capacity), c.answer);
    EXPECT_EQ(std::u16string(name), c.name);
  }
}

TEST_F(JobUserTest, ALongerWinlogonValueIsNotRead) {
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "SYSTEM"));
  SetDefaultUserName(std::u16string(512, u'x'));  // 1026 bytes with the terminator
  WCHAR name[257] = {};
  DWORD capacity = 257;
  EXPECT_FALSE(vorlui::GetPrintUserName(name, &capacity));
  EXPECT_EQ(std::u16string(name), u"UnknownUser");
  // With the terminator this is (511 + 1) * 2 = 1024 bytes, which is read, where the 1026 above
  // were not.
  SetDefaultUserName(std::u16string(511, u'x'));
  // The capacity goes in by address, so it is set again before the second call. Of its 257 units
  // one is for the terminator, which leaves 256 characters.
  capacity = 257;
  EXPECT_TRUE(vorlui::GetPrintUserName(name, &capacity));
  EXPECT_EQ(std::u16string(name), std::u16string(256, u'x'));  // cut to the caller's buffer
}

TEST(JobRecords, TheNewestRecordOfAHandleIsFoundAndRemovedFirst) {
  // The handle is a made-up number; it serves only as the key of the records.
  const auto printer = reinterpret_cast<HANDLE>(0x1234);
  vorlui::JobRecord* older = vorlui::AddJobRecord(printer);
  vorlui::JobRecord* newer = vorlui::AddJobRecord(printer);
  ASSERT_TRUE(older && newer);
  EXPECT_EQ(vorlui::FindJobRecord(printer), newer);
  EXPECT_TRUE(vorlui::RemoveJobRecord(printer));
  EXPECT_EQ(vorlui::FindJobRecord(printer), older);
  EXPECT_TRUE(vorlui::RemoveJobRecord(printer));
  EXPECT_EQ(vorlui::FindJobRecord(printer), nullptr);
  EXPECT_FALSE(vorlui::RemoveJobRecord(printer));
}

TEST(JobRecords, ThreadsMakeAndDropRecordsAtOnce) {
  constexpr int kThreads = 4, kRounds = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Each thread has a key of its own, 0x100 to 0x103, in the one shared list, so the record it
      // finds must be the one it has just added.
      const auto printer = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x100 + t));
      for (int i = 0; i < kRounds; ++i) {
        vorlui::JobRecord* r = vorlui::AddJobRecord(printer);
        // A thread that finds another record stops without removing its own, and the count at the
        // end shows it.
        if (!r || vorlui::FindJobRecord(printer) != r || !vorlui::RemoveJobRecord(printer)) return;
      }
    });
  for (auto& th : threads) th.join();
  // The count covers the whole list, so it is taken after every thread has ended. It also relies
  // on the test above having removed both its records.
  EXPECT_EQ(vorlui::CountJobRecords(), 0u);
}

}  // namespace
