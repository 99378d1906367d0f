// The helper interfaces' answers: lists and their sizes, options set all or
// nothing, constraints, and attributes with their data types and bytes.
#include "byte_compare.h"
#include "pshost/core/answers.h"
#include "pshost_test_util.h"

using namespace vplat::pshost;
using namespace pshost_test;

namespace {

// Each test gets a new fixture, so an option set in one test does not reach the next. The answer
// functions write into the buffer they are given and report a byte count through needed_, and
// strings_of(buf_, needed_) turns that pair back into strings for comparison.
class AnswersTest : public ::testing::Test {
 protected:
  // Declared before s_ because members are initialised in declaration order and s_ is built from
  // it.
  std::shared_ptr<const FeatureSet> fs_ = fixture_features();
  Settings s_{fs_, u"Orvo 7400"};
  char buf_[4096] = {};
  // Holds the bytes an answer takes, both after S_OK and after E_OUTOFMEMORY, where it tells the
  // caller how much room to bring.
  DWORD needed_ = 0;
};

TEST_F(AnswersTest, AListTooLargeForTheBufferGivesItsSizeAndWritesNothing) {
  const std::vector<std::string> list = {"Duplex", "None"};
  EXPECT_EQ(E_OUTOFMEMORY, answer_multi_string(list, nullptr, 0, &needed_));
  // Each string counts its NUL and the list adds one more: (6 + 1) + (4 + 1) + 1 = 13.
  EXPECT_EQ(13u, needed_);
  // A mark in the first byte: the 12-byte buffer below is one byte short, and a list written as
  // far as it fits would replace the 'x' with 'D'.
  buf_[0] = 'x';
  EXPECT_EQ(E_OUTOFMEMORY, answer_multi_string(list, buf_, 12, &needed_));
  EXPECT_EQ('x', buf_[0]);
  EXPECT_EQ(S_OK, answer_multi_string(list, buf_, 13, &needed_));
  EXPECT_BYTES_EQ(vtest::cat({vtest::ascii("Duplex"), vtest::hex("00"), vtest::ascii("None"), vtest::hex("00 00")}),
                  std::span<const std::uint8_t>(reinterpret_cast<std::uint8_t*>(buf_), 13));
  // An empty list is one NUL.
  EXPECT_EQ(S_OK, answer_multi_string({}, buf_, sizeof buf_, &needed_));
  EXPECT_EQ(1u, needed_);
}

TEST_F(AnswersTest, InputListsMustEndWithinTheirSize) {
  // sizeof good is 17: 7 bytes for the first string, 9 for the second, 1 for the list's NUL.
  const char good[] = "Duplex\0PageSize\0";  // the literal adds the list's NUL
  auto read = read_multi_string(good, sizeof good);
  ASSERT_TRUE(read);
  EXPECT_EQ((std::vector<std::string>{"Duplex", "PageSize"}), *read);
  // With 16 bytes both strings are complete, yet the list is refused, because its own end must lie
  // within the given size too.
  EXPECT_FALSE(read_multi_string(good, sizeof good - 1));  // the list's NUL outside
  EXPECT_FALSE(read_multi_string(good, 5));                // inside the first string
  // get_options turns the same unterminated input into E_INVALIDARG instead of answering the part
  // it could read.
  EXPECT_EQ(E_INVALIDARG, get_options(s_, good, 5, buf_, sizeof buf_, &needed_));
}

TEST_F(AnswersTest, GetOptionsAnswersPairsOfTheKnownFeaturesAsked) {
  // "Nonsense" is no feature of the fixture. It is left out of the answer without failing the
  // call, and the others keep the order in which they were asked.
  const char asked[] = "Duplex\0Nonsense\0%Orientation\0OROutputOptions\0";
  ASSERT_EQ(S_OK, get_options(s_, asked, sizeof asked, buf_, sizeof buf_, &needed_));
  EXPECT_EQ((std::vector<std::string>{"Duplex", "None", "%Orientation", "Portrait", "OROutputOptions", "None"}),
            strings_of(buf_, needed_));
  // Without a list: every feature.
  ASSERT_EQ(S_OK, get_options(s_, nullptr, 0, buf_, sizeof buf_, &needed_));
  // Each feature gives two strings, its keyword and its current option.
  EXPECT_EQ(2 * fs_->features().size(), strings_of(buf_, needed_).size());
}

TEST_F(AnswersTest, SetOptionsIsAllOrNothing) {
  // Starts at a value that is not one of the results expected below, so a call that succeeds
  // without setting it fails the comparison.
  DWORD result = 99;
  // The first pair is valid and the second is not, as PageSize has no option A0. Duplex must still
  // be "None" afterwards, so the pairs cannot be applied one at a time as they are checked.
  const char bad[] = "Duplex\0DuplexTumble\0PageSize\0A0\0";
  EXPECT_EQ(E_INVALIDARG, set_options(s_, SETOPTIONS_FLAG_KEEP_CONFLICT, bad, sizeof bad, &result, false));
  EXPECT_EQ("None", s_.option("Duplex"));
  // A well-formed list with an odd number of strings: the keyword has no option to go with it.
  const char odd[] = "Duplex\0";
  EXPECT_EQ(E_INVALIDARG, set_options(s_, SETOPTIONS_FLAG_KEEP_CONFLICT, odd, sizeof odd, &result, false));
  // Installable options only where the caller may set them.
  const char installed[] = "OROutputOptions\0Finisher\0";
  // The same bytes are passed twice and only the last argument differs: false refuses the
  // installable option, true lets it be set.
  EXPECT_EQ(E_INVALIDARG, set_options(s_, SETOPTIONS_FLAG_KEEP_CONFLICT, installed, sizeof installed, &result, false));
  EXPECT_EQ(S_OK, set_options(s_, SETOPTIONS_FLAG_KEEP_CONFLICT, installed, sizeof installed, &result, true));
  EXPECT_EQ(SETOPTIONS_RESULT_NO_CONFLICT, result);
  EXPECT_EQ("Finisher", s_.option("OROutputOptions"));
}

TEST_F(AnswersTest, SetOptionsKeepsOrResolvesAConflictAsAsked) {
  DWORD result = 99;
  // Under the fixture's defaults this stapling option conflicts with another setting.
  const char staple[] = "ORStaple\0TopDoublePort\0";
  ASSERT_EQ(S_OK, set_options(s_, SETOPTIONS_FLAG_KEEP_CONFLICT, staple, sizeof staple, &result, false));
  EXPECT_EQ(SETOPTIONS_RESULT_CONFLICT_REMAINED, result);
  EXPECT_EQ("TopDoublePort", s_.option("ORStaple"));
  // S_OK alone does not mean the option asked for is in force. Here the conflict is resolved by
  // giving it up, so ORStaple falls back from TopDoublePort, left by the first call, to "None". A
  // caller has to look at the result as well.
  ASSERT_EQ(S_OK, set_options(s_, SETOPTIONS_FLAG_RESOLVE_CONFLICT, staple, sizeof staple, &result, false));
  EXPECT_EQ(SETOPTIONS_RESULT_CONFLICT_RESOLVED, result);
  EXPECT_EQ("None", s_.option("ORStaple"));
}

TEST_F(AnswersTest, ConstrainedOptionsAndTheirReasons) {
  ASSERT_EQ(S_OK, enum_constrained_options(s_, "Duplex", buf_, sizeof buf_, &needed_));
  EXPECT_TRUE(strings_of(buf_, needed_).empty());
  // No constrained option is a success with an empty list, which still takes one byte for its NUL.
  EXPECT_EQ(1u, needed_);
  ASSERT_EQ(S_OK, enum_constrained_options(s_, "InputSlot", buf_, sizeof buf_, &needed_));
  EXPECT_EQ((std::vector<std::string>{"Tray2", "Tray3", "Tray4"}), strings_of(buf_, needed_));
  // The reason is a keyword and option pair: Tray3 is constrained because Option1 is "None".
  ASSERT_EQ(S_OK, why_constrained(s_, "InputSlot", "Tray3", buf_, sizeof buf_, &needed_));
  EXPECT_EQ((std::vector<std::string>{"Option1", "None"}), strings_of(buf_, needed_));
  // An option the feature lacks is an error, kept apart from an option that exists but is not
  // constrained.
  EXPECT_EQ(E_INVALIDARG, why_constrained(s_, "InputSlot", "Tray9", buf_, sizeof buf_, &needed_));
  EXPECT_EQ(E_INVALIDARG, enum_constrained_options(s_, "Nonsense", buf_, sizeof buf_, &needed_));
}

TEST_F(AnswersTest, FeaturesAndOptionsInTheHostsOrder) {
  ASSERT_EQ(S_OK, enum_features(s_, buf_, sizeof buf_, &needed_));
  const auto features = strings_of(buf_, needed_);
  // The indexes below pin the order at its ends and in between. With 66 features, index 65 is the
  // last, so a feature added or moved in the fixture shifts these numbers.
  ASSERT_EQ(66u, features.size());
  EXPECT_EQ("PageSize", features[0]);
  EXPECT_EQ("Option1", features[48]);
  EXPECT_EQ("%Orientation", features[54]);
  EXPECT_EQ("%CustomPageSize", features[65]);
  ASSERT_EQ(S_OK, enum_options(s_, "InputSlot", buf_, sizeof buf_, &needed_));
  EXPECT_EQ((std::vector<std::string>{"*UseFormTrayTable", "Tray1", "Tray2", "Tray3", "Tray4", "ManualFeed"}),
            strings_of(buf_, needed_));
  ASSERT_EQ(S_OK, enum_options(s_, "PageSize", buf_, sizeof buf_, &needed_));
  EXPECT_EQ("CustomPageSize", strings_of(buf_, needed_).back());
  ASSERT_EQ(S_OK, enum_options(s_, "%PagePerSheet", buf_, sizeof buf_, &needed_));
  EXPECT_EQ((std::vector<std::string>{"1", "2", "4", "6", "9", "16", "Booklet"}), strings_of(buf_, needed_));
}

TEST_F(AnswersTest, AttributesWithTheirTypesAndBytes) {
  DWORD type = 0;
  BYTE data[256] = {};
  // Reads needed_ at the time of the call, so it views the latest answer only and must be used
  // after the attribute call it checks.
  auto bytes = [&] { return std::span<const std::uint8_t>(data, needed_); };
  ASSERT_EQ(S_OK, global_attribute(s_, "ColorDevice", &type, data, sizeof data, &needed_));
  EXPECT_EQ(kADT_BOOL, type);
  // A BOOL answer is four bytes, lowest first, not one.
  EXPECT_BYTES_EQ(vtest::hex("01 00 00 00"), bytes());
  ASSERT_EQ(S_OK, global_attribute(s_, "NickName", &type, data, sizeof data, &needed_));
  EXPECT_EQ(kADT_UNICODE, type);
  // The comparison reads up to a NUL, so the answer has to be UTF-16 with its terminator.
  EXPECT_EQ(u"Orvo Laser Printer 7400qe PS", std::u16string(reinterpret_cast<const char16_t*>(data)));
  EXPECT_EQ(E_INVALIDARG, global_attribute(s_, "Nonsense", &type, data, sizeof data, &needed_));

  ASSERT_EQ(S_OK, feature_attribute(s_, "Option2", "OpenGroupType", &type, data, sizeof data, &needed_));
  EXPECT_EQ(kADT_ASCII, type);
  EXPECT_BYTES_EQ(vtest::cat({vtest::ascii("InstallableOptions"), vtest::hex("00")}), bytes());
  ASSERT_EQ(S_OK, feature_attribute(s_, "Duplex", "OpenGroupType", &type, data, sizeof data, &needed_));
  // Duplex stands outside any group. The attribute still succeeds, with an empty string of one NUL
  // byte.
  EXPECT_BYTES_EQ(vtest::hex("00"), bytes());
  ASSERT_EQ(S_OK, feature_attribute(s_, "ORStaple", "DefaultOption", &type, data, sizeof data, &needed_));
  EXPECT_BYTES_EQ(vtest::cat({vtest::ascii("None"), vtest::hex("00")}), bytes());

  ASSERT_EQ(S_OK, option_attribute(s_, "Duplex", "DuplexTumble", "Invocation", &type, data, sizeof data, &needed_));
  EXPECT_EQ(kADT_BINARY, type);
  // Binary data carries no terminator: the length is exactly that of the PostScript text, unlike
  // the ASCII answers above, which count their NUL.
  EXPECT_BYTES_EQ(vtest::ascii("<</Duplex true /Tumble true>> setpagedevice"), bytes());
  // A known feature and option can still lack an attribute: %Orientation has no invocation to
  // give, and the answer is an error, not empty data.
  EXPECT_EQ(E_INVALIDARG,
            option_attribute(s_, "%Orientation", "Portrait", "Invocation", &type, data, sizeof data, &needed_));

  // The custom size ranges in micrometres: width 252..842 points, height
  // 360..1224 points, no offsets, feed directions 0..3.
  ASSERT_EQ(S_OK, option_attribute(s_, "PageSize", "CustomPageSize", "ParamCustomPageSize", &type, data, sizeof data,
                                   &needed_));
  EXPECT_EQ(kADT_CUSTOMSIZEPARAMS, type);
  // Points become micrometres by 25400 / 72, rounded: 252 points give 88900, and 842 give
  // 297038.9, stored as 297039. Each of the five records is an order, a minimum and a maximum of
  // four bytes each.
  EXPECT_BYTES_EQ(vtest::hex(R"(
      01 00 00 00  44 5B 01 00  4F 88 04 00   # width: order 1, 88900 .. 297039
      02 00 00 00  18 F0 01 00  B8 96 06 00   # height: order 2, 127000 .. 431800
      03 00 00 00  00 00 00 00  00 00 00 00   # width offset
      04 00 00 00  00 00 00 00  00 00 00 00   # height offset
      05 00 00 00  00 00 00 00  03 00 00 00   # feed direction 0 .. 3
  )"),
                  bytes());
  // Five records of 12 bytes make 60, so 59 is one byte short and the size needed is reported, as
  // for lists.
  EXPECT_EQ(E_OUTOFMEMORY, option_attribute(s_, "PageSize", "CustomPageSize", "ParamCustomPageSize", &type, data, 59,
                                            &needed_));
  EXPECT_EQ(60u, needed_);
}

}  // namespace
