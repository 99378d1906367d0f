// The job identity step never hands out an identity text.
#include <gtest/gtest.h>

#include <cstring>

#include "pclcommon/jobheader/job_identity.h"
#include "temp_machine.h"

namespace {

TEST(JobIdentity, AnswersNoTextAndLeavesTheBufferAlone) {
  vplat::testing::TempMachine machine;
  JobIdentityRequest request;
  request.is_fax = 1;
  request.document_name = u"Order 77";
  request.set_index = 1;
  request.set_count = 2;
  char text[kJobIdentityTextBytes];
  // Every byte gets a known mark, so that even a single byte written by the call shows up in the
  // loop below.
  std::memset(text, 'k', sizeof text);
  EXPECT_EQ(BuildJobIdentityRecord(&request, text), 0u);
  for (char c : text) ASSERT_EQ(c, 'k');
  EXPECT_EQ(BuildJobIdentityRecord(&request, nullptr), 0u);
  EXPECT_EQ(BuildJobIdentityRecord(nullptr, text), 0u);
  std::uint32_t slot = 0;
  // The notification answers 1 even with a null last argument, yet slot keeps its 0.
  EXPECT_EQ(NotifyJobIdentity(&slot, text, nullptr), 1);
  EXPECT_EQ(slot, 0u);
}

}  // namespace
