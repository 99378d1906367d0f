// An option's number value that a model file stores without any bytes reads
// as zero, as a value shorter than its type's width is padded with zeros.
#include <gtest/gtest.h>

#include "model_test_files.h"
#include "pclcommon/capabilities/device_capabilities.h"
#include "pclcommon/model/model_context.h"

namespace {

using K = ModelRecordKind;
using mtest::Inverted;
using vtest::cat;
using vtest::hex;

// The resolution setting (14) with two options: a 32-bit value with no bytes
// and one of 600 x 600.
std::vector<mtest::Body> ResolutionRecords() {
  return {
      {K::kSettingFeature, 2, 14, cat({Inverted("Resolution"), hex(R"(
           02 01 00 00 00                  # enumeration, default option 1, no size pair
           06 00 00 00 02 00 01 00 02 00   # options 1 and 2
           02 00 00 00 00 00   02 00 00 00 00 00
           00 00                           # no blob
         )"), Inverted("")})},
      {K::kSettingFeatureOption, 2, 1, cat({Inverted("Empty"), hex(R"(
           00 00 00 00 00 00   02 00 00 00 00 00   02 00 00 00 00 00
           05 00 00                        # type 5 (u32), no bytes
           00 00
         )")})},
      {K::kSettingFeatureOption, 2, 2, cat({Inverted("600 dpi"), hex(R"(
           00 00 00 00 00 00   02 00 00 00 00 00   02 00 00 00 00 00
           05 04 00  58 02 58 02           # type 5, 600 and 600
           00 00
         )")})},
  };
}

class EmptyModelValueTest : public mtest::LoadedModel {
 protected:
  void SetUp() override {
    ASSERT_EQ(Load(mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x1600, "KV-TEST", ""), mtest::Items(),
                                 ResolutionRecords())),
              kPclOk);
  }
  ModelContext context_{&model_, &base_, nullptr};
};

// Found by fuzzing: the resolution list copied from the empty value's
// missing bytes.
TEST_F(EmptyModelValueTest, TheResolutionListReadsItAsZero) {
  ASSERT_EQ(BuildResolutionList(&context_, nullptr), 2);
  ResolutionPair pairs[2] = {{7, 7}, {7, 7}};
  ASSERT_EQ(BuildResolutionList(&context_, pairs), 2);
  EXPECT_EQ(pairs[0].low, 0);
  EXPECT_EQ(pairs[0].high, 0);
  EXPECT_EQ(pairs[1].low, 600);
  EXPECT_EQ(pairs[1].high, 600);
}

}  // namespace
