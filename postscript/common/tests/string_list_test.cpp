// String lists over their 2048-byte buffer, key/value lists with and
// without a separator, and the multi-string functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pscommon/text/string_list.h"

namespace {

using pscommon::KeyValueList;
using pscommon::StringList;

// A multi-string from its strings: each with its NUL, then the final NUL.
std::string Multi(const std::vector<std::string>& strings) {
  std::string m;
  // Adding the char '\0' to a std::string stores a real NUL: Multi({"ab", "c"}) is ab, NUL, c,
  // NUL, NUL, six bytes. No strings at all give the final NUL alone.
  for (const std::string& s : strings) m += s + '\0';
  return m + '\0';
}

// The walk uses the list's own cursor, which First puts back to the start, so the list is left at
// its end and a walk already under way is lost.
std::vector<std::string> Strings(StringList& list) {
  std::vector<std::string> out;
  for (const char* s = list.First(); s; s = list.Next()) out.emplace_back(s);
  return out;
}

// The buffer holds the strings, their final NUL and zeros behind them.
void ExpectBuffer(const StringList& list, const std::vector<std::string>& strings) {
  const std::string m = Multi(strings);
  // The length is passed because the buffer holds NULs between its strings; built from the pointer
  // alone, the text would end after the first one.
  EXPECT_EQ(std::string(list.Data(), m.size()), m);
  // ASSERT stops at the first stray byte instead of reporting each of up to 2047 others.
  for (std::size_t i = m.size(); i < pscommon::kStringListBytes; ++i) ASSERT_EQ(list.Data()[i], '\0') << i;
  EXPECT_EQ(list.Count(), static_cast<int>(strings.size()));
}

TEST(StringList, AppendsUpToTheBuffersLastByte) {
  StringList list;
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_TRUE(list.Append(std::string(2046, 'a').c_str()));  // 2046 + NUL + final NUL = 2048
  EXPECT_FALSE(list.Append("b"));
  EXPECT_EQ(list.Count(), 1);

  StringList other;
  // 2047 characters and the two NULs make 2049 bytes, one more than the buffer has.
  EXPECT_FALSE(other.Append(std::string(2047, 'a').c_str()));
  // An empty string would be read as the final NUL, so it cannot be an entry.
  EXPECT_FALSE(other.Append(""));
  EXPECT_FALSE(other.Append(nullptr));
  EXPECT_EQ(other.Count(), 0);
}

TEST(StringList, WalksFindsAndIndexes) {
  const std::string m = Multi({"Letter", "A4", "Legal"});
  StringList list(m.c_str());
  EXPECT_EQ(Strings(list), (std::vector<std::string>{"Letter", "A4", "Legal"}));
  // After the last string the cursor stays.
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_STREQ(list.At(1), "A4");
  EXPECT_EQ(list.At(-1), nullptr);
  EXPECT_EQ(list.At(3), nullptr);
  EXPECT_EQ(list.IndexOf("Legal"), 2);
  EXPECT_EQ(list.IndexOf("legal"), -1);  // case counts
  EXPECT_TRUE(list.Contains("A4"));
  EXPECT_FALSE(list.Contains(nullptr));
  // Find wants the whole string: "A" is only the beginning of "A4".
  EXPECT_EQ(list.Find("A"), nullptr);

  const StringList copy(list);
  ExpectBuffer(copy, {"Letter", "A4", "Legal"});
  EXPECT_TRUE(copy.Equals(m.c_str()));
  EXPECT_FALSE(copy.Equals(Multi({"Letter", "A4"}).c_str()));
  EXPECT_FALSE(copy.Equals(nullptr));
}

TEST(StringList, RemovesAndReplacesKeepingTheBufferWhole) {
  StringList list(Multi({"one", "two", "three"}).c_str());
  EXPECT_TRUE(list.Remove("two"));
  ExpectBuffer(list, {"one", "three"});
  // The strings behind the removed one slide down over the very bytes the argument points to, so
  // Remove must be done with its text before it moves anything.
  EXPECT_TRUE(list.Remove(list.At(0)));  // a pointer into the list
  ExpectBuffer(list, {"three"});
  EXPECT_FALSE(list.Remove("two"));
  EXPECT_FALSE(list.Remove(""));

  EXPECT_TRUE(list.Append("four"));
  EXPECT_TRUE(list.Replace("three", "3"));
  ExpectBuffer(list, {"3", "four"});
  EXPECT_TRUE(list.Replace(list.At(0), "a longer one"));
  ExpectBuffer(list, {"a longer one", "four"});
  EXPECT_TRUE(list.Replace("four", list.At(0)));  // the new text lies in the list itself
  ExpectBuffer(list, {"a longer one", "a longer one"});
  // An empty text would end the list at its place.
  EXPECT_FALSE(list.Replace("a longer one", ""));
  EXPECT_FALSE(list.Replace("missing", "x"));
  ExpectBuffer(list, {"a longer one", "a longer one"});

  StringList full;
  ASSERT_TRUE(full.Append(std::string(2040, 'f').c_str()));
  ASSERT_TRUE(full.Append("abc"));  // 2041 + 4 + final NUL = 2046 bytes
  // 2041 + 7 + the final NUL = 2049 bytes, one too many, though the old text's four bytes are
  // given back. With "abcd" it is 2041 + 5 + 1 = 2047.
  EXPECT_FALSE(full.Replace("abc", "abcdef"));
  EXPECT_TRUE(full.Replace("abc", "abcd"));
  EXPECT_EQ(full.Count(), 2);
}

TEST(StringList, AssignReplacesOrEmptiesAndAppendMultiChangesNothingWhenItDoesNotFit) {
  StringList list(Multi({"x", "y"}).c_str());
  // A null source leaves the list as it was, unlike one that is too long, which empties it further
  // down.
  list.Assign(nullptr);
  ExpectBuffer(list, {"x", "y"});
  list.Assign(Multi({"long string", "z"}).c_str());
  ExpectBuffer(list, {"long string", "z"});
  list.Assign(Multi({std::string(2046, 'q')}).c_str());  // 2047 bytes with its NUL: fits
  EXPECT_EQ(list.Count(), 1);
  list.Assign(Multi({std::string(2047, 'q')}).c_str());  // does not: the list is empty
  ExpectBuffer(list, {});

  StringList some(Multi({"a"}).c_str());
  // "a" takes 2 bytes, the new string 2046 and the final NUL one: 2049. One character fewer fills
  // the 2048 bytes exactly.
  EXPECT_FALSE(some.AppendMulti(Multi({std::string(2045, 'b')}).c_str()));
  ExpectBuffer(some, {"a"});
  EXPECT_TRUE(some.AppendMulti(Multi({std::string(2044, 'b')}).c_str()));
  EXPECT_EQ(some.Count(), 2);
}

TEST(StringList, CopiesOutOrTellsTheSizeNeeded) {
  const StringList list(Multi({"ab", "c"}).c_str());
  char out[8] = {};
  // The size goes in as the room in the buffer and comes back as the bytes needed, here 3 + 2 + 1
  // = 6. A null buffer asks for the size alone.
  DWORD size = 5;
  EXPECT_FALSE(list.CopyTo(out, &size));
  EXPECT_EQ(size, 6u);
  size = 0;
  EXPECT_FALSE(list.CopyTo(nullptr, &size));
  EXPECT_EQ(size, 6u);
  // The 6 that the refused call left in size now serves as the room.
  ASSERT_TRUE(list.CopyTo(out, &size));
  EXPECT_EQ(std::string(out, 6), Multi({"ab", "c"}));
  EXPECT_FALSE(list.CopyTo(out, nullptr));
}

TEST(KeyValueList, WithASeparatorEachEntryHoldsKeyAndValue) {
  KeyValueList list(Multi({"A=1", "B=2"}).c_str(), '=');
  // Count takes keys and values separately, two for each entry, while At and the walk below deal
  // in whole entries: index 1 is "B=2" and index 2 is past the end.
  EXPECT_EQ(list.Count(), 4);
  EXPECT_STREQ(list.GetValue("B"), "2");
  EXPECT_STREQ(list.GetValue("A"), "1");
  EXPECT_EQ(list.GetValue("2"), nullptr);  // a value, not a key
  // Contains looks at keys and values alike, where GetValue matches keys only.
  EXPECT_TRUE(list.Contains("2"));
  EXPECT_FALSE(list.Contains("="));
  EXPECT_EQ(list.GetValue("C"), nullptr);
  EXPECT_STREQ(list.At(1), "B=2");
  EXPECT_EQ(list.At(2), nullptr);
  // A key/value list refuses additions even when the new text has the form of an entry and there
  // is room for it.
  EXPECT_FALSE(list.Append("C=3"));
  EXPECT_FALSE(list.AppendMulti(Multi({"C=3"}).c_str()));
  EXPECT_STREQ(list.First(), "A=1");
  EXPECT_STREQ(list.Next(), "B=2");
  EXPECT_EQ(list.Next(), nullptr);
}

TEST(KeyValueList, WithoutASeparatorKeysAndValuesAlternate) {
  // The pairs are A with B, and B with C, so "B" is both a value and a key.
  KeyValueList list(Multi({"A", "B", "B", "C"}).c_str(), '\0');
  EXPECT_EQ(list.Count(), 4);
  // The search ends at the first string equal to "B", at place 1 of the buffer, and does not go on
  // to the key at place 2.
  EXPECT_EQ(list.GetValue("B"), nullptr);  // its first match is a value
  EXPECT_STREQ(list.GetValue("A"), "B");
  EXPECT_TRUE(list.Contains("C"));
  EXPECT_STREQ(list.At(0), "A");
  EXPECT_STREQ(list.At(1), "B");
  // An index below 0 gives the first key here, where the At of a plain StringList gives null.
  EXPECT_STREQ(list.At(-3), "A");
  // The index counts pairs: four strings make two of them, so 2 is already past the end.
  EXPECT_EQ(list.At(2), nullptr);
  EXPECT_STREQ(list.First(), "A");
  EXPECT_STREQ(list.Next(), "B");  // the second key
  EXPECT_EQ(list.Next(), nullptr);

  KeyValueList empty(Multi({}).c_str(), '\0');
  // An empty list answers At(0) with its final NUL as an empty text, not with null, although First
  // finds nothing.
  EXPECT_STREQ(empty.At(0), "");
  EXPECT_EQ(empty.First(), nullptr);
}

TEST(MultiString, CopiesFindsAndCompares) {
  const std::string m = Multi({"Tray1", "Tray2"});
  char out[16];
  // The filling shows whether a refused copy has written anything.
  std::fill(std::begin(out), std::end(out), '#');
  int count = 0;
  // Two strings of 5 + 1 bytes and the final NUL make 13, so 12 is one short and nothing is
  // copied.
  EXPECT_EQ(pscommon::CopyMultiString(out, m.c_str(), 12, &count), nullptr);  // needs 13
  EXPECT_EQ(out[0], '#');
  char* last = pscommon::CopyMultiString(out, m.c_str(), 13, &count);
  // The result points at the final NUL, byte 12 of the 13, and not behind it.
  ASSERT_EQ(last, out + 12);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(out, 13), m);
  EXPECT_EQ(pscommon::CopyMultiString(nullptr, m.c_str(), 13, &count), nullptr);

  int index = -1;
  EXPECT_STREQ(pscommon::FindInMultiString(m.c_str(), "Tray2", &index), "Tray2");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(pscommon::FindInMultiString(m.c_str(), "Tray3", &index), nullptr);
  EXPECT_TRUE(pscommon::MultiStringEquals(m.c_str(), out));
  EXPECT_FALSE(pscommon::MultiStringEquals(m.c_str(), Multi({"Tray1"}).c_str()));
  EXPECT_FALSE(pscommon::MultiStringEquals(nullptr, m.c_str()));
}

}  // namespace
