// Messages show the text they quote with its control characters escaped.
#include <gtest/gtest.h>

#include <string>

#include "shown_text.h"

namespace {

using namespace std::string_literals;

TEST(ShownText, ControlCharactersAndBytesThatAreNoUtf8AreEscaped) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"ramp.png\0.txt"s, "ramp.png\\u0000.txt"},
      {"\x1b[2J\x1b]0;title\x07", "\\u001b[2J\\u001b]0;title\\u0007"},
      {"a\tb\nc\rd\x7f", "a\\tb\\nc\\rd\\u007f"},
      // C1 controls written in UTF-8: U+009B starts a sequence on some terminals.
      {"\xc2\x9b" "31m \xc2\x85", "\\u009b31m \\u0085"},
      // Bytes that are no UTF-8, as a command line may hold them.
      {"\x9b" "31m \xff \xc3", "\\x9b31m \\xff \\xc3"},
      {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "\\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
      // Other scripts and signs stay as they are.
      {"L\xe2\x80\x99impression \xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80 \xc2\xa0", "L\xe2\x80\x99impression \xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80 \xc2\xa0"},
      {"C:\\Windows\\fonts", "C:\\Windows\\fonts"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(c.shown, runner::shown(c.text));
  }
}

}  // namespace
