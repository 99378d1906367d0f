// The job-attribute library as the PostScript side loads it: beside the
// module under the name of string 6, once, not again after a failed load
// until the module is started again, and its answers passed through.
#include <gtest/gtest.h>

#include <string>

#include "ps_fixture.h"
#include "pscommon/module/module.h"
#include "pscommon/outside/job_attributes.h"

namespace {

class JobAttributesTest : public pstest::PsModuleTest {};

std::string HostAddress(BOOL* answer) {
  char buffer[64] = {};
  WORD size = sizeof buffer;
  DWORD status = 99;
  *answer = pscommon::PKGetVJCLStringOfHostAddress(buffer, &size, &status);
  return *answer ? std::string(buffer, size) : std::string();
}

TEST_F(JobAttributesTest, AFailedLoadIsNotRetriedUntilTheModuleStartsAgain) {
  ASSERT_TRUE(Start());
  BOOL answer = 1;
  EXPECT_EQ(HostAddress(&answer), "");
  EXPECT_EQ(answer, 0);
  // Installed afterwards: still not loaded in this start.
  Install(PS_TEST_QELPK, u"qelpk32.dll");
  EXPECT_FALSE(pscommon::LoadJobAttributeLibrary());
  EXPECT_EQ(GetModuleHandleW(DriverPath(u"qelpk32.dll").c_str()), nullptr);

  pscommon::TerminateModule();
  ASSERT_TRUE(pscommon::InitializeModule(host_));
  EXPECT_EQ(HostAddress(&answer), "@HOAD=127.0.0.1");
  EXPECT_NE(answer, 0);
  EXPECT_NE(GetModuleHandleW(DriverPath(u"qelpk32.dll").c_str()), nullptr);

  char owner[96] = {};
  WORD size = sizeof owner;
  DWORD status = 99;
  ASSERT_TRUE(pscommon::PKGetVJCLStringOfJobOwnerFromInputW(1, u"alice", 1, 7, owner, &size, &status));
  EXPECT_EQ(status, 0u);
  EXPECT_NE(std::string(owner, size).find("alice"), std::string::npos);

  // The cleanup at shut-down frees it.
  pscommon::TerminateModule();
  EXPECT_EQ(GetModuleHandleW(DriverPath(u"qelpk32.dll").c_str()), nullptr);
}

}  // namespace
