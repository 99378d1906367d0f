// Outside texts made safe for PJL lines and quoted strings, in both forms.
#include <gtest/gtest.h>

#include <string>

#include "drivershared/pjl_safe_text.h"

namespace {

TEST(PjlSafeText, ControlCharactersAndQuotesCannotEndTheLineOrString) {
  struct Case {
    std::u16string in;
    // When set, both kinds of quote become spaces, so it's "x" gives it s, two spaces, x and a
    // space; when clear, a double quote becomes a single one and single quotes stay.
    bool single_quotes_too;
    std::u16string out;
  };
  for (const Case& c : {Case{u"plain name", false, u"plain name"},
                        Case{u"a\r\nb", false, u"a  b"},
                        Case{u"\x1B%-12345X", false, u" %-12345X"},
                        Case{u"say \"hi\"", false, u"say 'hi'"},
                        Case{u"it's", false, u"it's"},
                        Case{u"it's \"x\"", true, u"it s  x "},
                        Case{u"tab\there\x7F", false, u"tab here "},
                        Case{std::u16string(u"nul\0in", 6), false, u"nul in"}}) {
    SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
    std::u16string wide = c.in;
    NeutralisePjlText(wide, c.single_quotes_too);
    EXPECT_EQ(wide, c.out);
    // Every case is ASCII, so narrowing unit by unit loses nothing and one expected text serves
    // both forms.
    std::string narrow(c.in.begin(), c.in.end());
    NeutralisePjlText(narrow, c.single_quotes_too);
    EXPECT_EQ(narrow, std::string(c.out.begin(), c.out.end()));
  }
  // Bytes of double-byte characters pass unchanged.
  std::string sjis = "\x82\xA0\x83\x5C";
  NeutralisePjlText(sjis);
  EXPECT_EQ(sjis, "\x82\xA0\x83\x5C");
}

}  // namespace
