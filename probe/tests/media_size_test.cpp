/*
 * Checks the rows of media_size_table as plain data, then calls find_media_size with sizes at and
 * just past the limit of a match.
 */
#include "media_size.h"

#include <gtest/gtest.h>

#include <set>

namespace dsq {
namespace {

TEST(MediaSizeTable, RowsAreOrderedSidesAndCodesUnique) {
  std::set<std::int32_t> codes;
  for (const MediaSizeRow& r : media_size_table()) {
    SCOPED_TRACE(r.code);
    EXPECT_LE(r.short_side, r.long_side);
    EXPECT_TRUE(codes.insert(r.code).second);
  }
  // The first and last rows of each group, as the table is searched.
  const auto t = media_size_table();
  EXPECT_EQ(t.front().code, 1);
  EXPECT_EQ(t[4].code, 10017);
  EXPECT_EQ(t[5].code, 5);
  EXPECT_EQ(t.back().code, 10025);
}

TEST(MediaSizeTable, SizesMatchWithinTwoMillimetresEitherWay) {
  struct Case {
    std::int32_t a, b, code;
  };
  // 208000 x 299000 is 2000 off on both sides and still matches; 207999 is 2001 short of 210000,
  // so no row fits and the look-up returns null, written here as code 0.
  const Case cases[] = {
      {210000, 297000, 25}, {297000, 210000, 25}, {208000, 299000, 25}, {207999, 297000, 0},
      {841000, 1189000, 21}, {257000, 364000, 85}, {110000, 220000, 70}, {330200, 482600, 10024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " x " << c.b);
    const MediaSizeRow* r = find_media_size(c.a, c.b);
    if (c.code == 0) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->code, c.code);
    }
  }
}

}  // namespace
}  // namespace dsq
