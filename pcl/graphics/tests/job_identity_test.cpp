// The job identity pair a job starts with.
#include <gtest/gtest.h>

#include <memory>

#include "job/job.h"
#include "pdev/pdev.h"

namespace vorlgfx::testing {
namespace {

TEST(JobIdentityPair, ANewJobIdDropsTheAnswerOfTheJobBefore) {
  auto pdev = std::make_unique<PrinterPdev>();
  pdev->job.identity = ValuePair{41, 7};
  EXPECT_EQ(SetJobId(pdev.get(), 42), 0);
  EXPECT_EQ(pdev->job.identity.value, 42u);
  EXPECT_EQ(pdev->job.identity.second, 0u);
  EXPECT_EQ(SetJobId(nullptr, 43), -1);
}

}  // namespace
}  // namespace vorlgfx::testing
