/*
 * Checks the OID helpers by parsing dotted texts, formatting them back, and testing the order and
 * the subtree relation of the parsed values.
 */
#include "oid.h"

#include <gtest/gtest.h>

namespace tlx {
namespace {

TEST(Oid, ParsesDottedTextsThatCanBeEncoded) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"1.3.6.1.2.1.1.2", true},
      {"1.3.6.1.4.1.57213.10898.10.2", true},
      {"0.0", true},
      {"2.999.1", true},            // the second arc is free under 2
      {"1.3.6.1.4294967295", true},  // the largest arc
      {"1.3.6.1.4294967296", false},
      {"1.40", false},  // cannot be encoded in the first byte
      {"3.1", false},
      {"1", false},
      {"", false},
      {".1.3.6", false},
      {"1.3.6.", false},
      {"1..3", false},
      {"1.3.6.1 ", false},
      {"1.3.-6", false},
      {"1.3.x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Oid o;
    EXPECT_EQ(parse_oid(c.text, o), c.ok);
    if (c.ok) {
      // Formatting must give back the very text that was parsed, so each accepted text here is
      // already in the form format_oid writes.
      EXPECT_EQ(format_oid(o), c.text);
    }
  }
}

TEST(Oid, RefusesMoreThan128Arcs) {
  std::string text = "1.3";
  // "1.3" already holds two arcs, so i runs from 2 to 127 and adds 126 more, which lands exactly
  // on the limit of 128.
  for (int i = 2; i < 128; ++i) text += ".1";
  Oid o;
  EXPECT_TRUE(parse_oid(text, o));
  EXPECT_EQ(o.size(), 128u);
  EXPECT_FALSE(parse_oid(text + ".1", o));
}

TEST(Oid, OrdersAsAgentsWalk) {
  Oid a, b, c;
  ASSERT_TRUE(parse_oid("1.3.6.1.2.1.43.8.2.1.2", a));
  ASSERT_TRUE(parse_oid("1.3.6.1.2.1.43.8.2.1.2.1.1", b));
  ASSERT_TRUE(parse_oid("1.3.6.1.2.1.43.8.2.1.10", c));
  EXPECT_LT(compare_oid(a, b), 0);
  EXPECT_LT(compare_oid(b, c), 0);  // 2.1.1 comes before 10 although "10" < "2" as text
  EXPECT_EQ(compare_oid(a, a), 0);
  EXPECT_TRUE(oid_is_below(b, a));
  // Below is strict: an OID is not in its own subtree.
  EXPECT_FALSE(oid_is_below(a, a));
  // c has as many arcs as a and differs in the last, 10 against 2, so a is no prefix of it.
  EXPECT_FALSE(oid_is_below(c, a));
}

}  // namespace
}  // namespace tlx
