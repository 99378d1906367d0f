// The output-size summary's line: the paper texts cut before their size,
// the output paper after its separator, the percentage or the text in its
// place, and a long line cut to what it holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pages/shared/output_size.h"
#include "resource_host.h"

namespace vorlui {
namespace {

TEST(TrimAtParenthesis, CutsBeforeTheLastParenthesisAndTheBlankInFront) {
  struct Case {
    std::u16string text, expected;
  } cases[] = {
      {u"A4 (210 x 297 mm)", u"A4"},
      {u"Letter", u"Letter"},
      {u"User (1) (100 x 200 mm)", u"User (1)"},
      {u"(x)", u""},
      {u"", u""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    TrimAtParenthesis(c.text);
    EXPECT_EQ(c.text, c.expected);
  }
}

class OutputSummary : public vorlui_test::ResourceHostTest {};

TEST_F(OutputSummary, TheLineJoinsThePapersAndThePercentage) {
  struct Case {
    const char* what;
    std::u16string paper;
    std::optional<std::u16string> output;
    std::optional<std::int32_t> percentage;
    std::u16string expected;
  } cases[] = {
      {"no output paper: the paper alone", u"A4 (210 x 297 mm)", std::nullopt, 100, u"A4 100%"},
      {"fit onto another paper", u"A3 (297 x 420 mm)", u"A4 (210 x 297 mm)", 70, u"A3 -> A4 70%"},
      {"N-up or booklet: no percentage", u"Letter", std::nullopt, std::nullopt, u"Letter (layout)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string out;
    ASSERT_EQ(ComposeOutputSummary(c.paper, c.output ? &*c.output : nullptr, c.percentage ? &*c.percentage : nullptr,
                                   out),
              1);
    EXPECT_EQ(out, c.expected);
  }
  // A paper name longer than the line: cut at 131 characters, nothing past.
  const std::u16string long_name(200, u'W');
  std::u16string out;
  const std::int32_t percentage = 100;
  ASSERT_EQ(ComposeOutputSummary(long_name, &long_name, &percentage, out), 1);
  EXPECT_EQ(out.size(), kOutputSummaryChars);
  EXPECT_EQ(out, long_name.substr(0, kOutputSummaryChars));
}

}  // namespace
}  // namespace vorlui
