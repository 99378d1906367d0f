// Reading PPD files: the sample printer's file, and what breaks the format.
#include "pshost/core/settings.h"
#include "pshost_test_util.h"

using namespace vplat::pshost;
using namespace pshost_test;

namespace {

// Parses PPD text with parse_ppd and checks the Ppd it returns, then builds FeatureSet and
// Settings on top of it to see what the host offers and prints. The text comes from the fixture
// file, from this small PPD or from strings put together in a test. ValuesTranslationsAndDefaults
// relies on the default that names no option, the value over two lines, the feature without
// options and the constraint written both ways. The text ends on a whole line outside any feature,
// so other tests can append keyword lines such as *LanguageLevel to it.
const char kSmall[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*NickName: \"Small <E9>t<E9> Printer\"\n"
    "*OpenGroup: InstallableOptions/Options Installed\n"
    "*OpenUI *Option1/Trays: PickOne\n"
    "*DefaultOption1: None\n"
    "*Option1 None/Not Installed: \"\"\n"
    "*Option1 Two/Two Trays: \"\"\n"
    "*CloseUI: *Option1\n"
    "*CloseGroup: InstallableOptions\n"
    "*OpenUI *Duplex/Two-Sided: PickOne\n"
    "*OrderDependency: 30 AnySetup *Duplex\n"
    "*DefaultDuplex: Missing\n"
    "*Duplex None/Off: \"<</Duplex false>> setpagedevice\"\n"
    "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true\n"
    "  /Tumble false>> setpagedevice\"\n"
    "*End\n"
    "*CloseUI: *Duplex\n"
    "*OpenUI *Empty: PickOne\n"
    "*CloseUI: *Empty\n"
    "*UIConstraints: *Option1 None *Duplex\n"
    "*UIConstraints: *Duplex *Option1 None\n";

TEST(Ppd, ReadsTheSamplePrintersFile) {
  PpdError error;
  auto ppd = parse_ppd(fixture_bytes(), &error);
  ASSERT_TRUE(ppd) << error.line << ": " << error.what;
  EXPECT_EQ("(Laser Printer 7400qe)", ppd->attribute("Product"));
  EXPECT_EQ("Orvo Laser Printer 7400qe PS", ppd->attribute("NickName"));
  EXPECT_EQ("True", ppd->attribute("ColorDevice"));
  EXPECT_EQ(54u, ppd->features.size());

  const PpdFeature* staple = ppd->feature("ORStaple");
  ASSERT_NE(nullptr, staple);
  EXPECT_EQ(u"Staple", staple->display);
  EXPECT_EQ("None", staple->default_option);
  EXPECT_EQ(18u, staple->options.size());
  EXPECT_FALSE(staple->installable());

  const PpdFeature* trays = ppd->feature("Option1");
  ASSERT_NE(nullptr, trays);
  EXPECT_TRUE(trays->installable());
  // The order counts as much as the names: option_index numbers the options by their place, and
  // the host's part of a DEVMODE stores that number.
  EXPECT_EQ((std::vector<std::string>{"None", "1TrayModule", "2TrayModule", "3TrayModule"}),
            [&] {
              std::vector<std::string> k;
              for (const auto& o : trays->options) k.push_back(o.keyword);
              return k;
            }());

  const PpdFeature* size = ppd->feature("PageSize");
  ASSERT_NE(nullptr, size);
  EXPECT_EQ("A4", size->default_option);
  // The cast to an unsigned index needs A4 to be an option, as a missing one has a negative index.
  // The default checked above vouches for it: a default that named no option would have been
  // replaced by the first.
  EXPECT_EQ("<</PageSize [595 842] /ImagingBBox null>> setpagedevice",
            size->options[static_cast<std::size_t>(size->option_index("A4"))].invocation);
  EXPECT_EQ(20, size->order);
  EXPECT_EQ("AnySetup", size->section);
  // An assertion, since at() below throws for a paper that is not in the map.
  ASSERT_TRUE(ppd->papers.count("Letter"));
  EXPECT_EQ(612, ppd->papers.at("Letter").width);
  // Left, bottom, right and top in points: on a Letter sheet of 612 by 792 this leaves a margin of
  // 12 on each side.
  EXPECT_EQ((std::array<double, 4>{12, 12, 600, 780}), ppd->papers.at("Letter").imageable);

  EXPECT_TRUE(ppd->custom.supported);
  // params is indexed by parameter, width first and height second, while order holds the place the
  // file gives the parameter, counted from 1.
  EXPECT_EQ(252, ppd->custom.params[0].min);
  EXPECT_EQ(1224, ppd->custom.params[1].max);
  EXPECT_EQ(5, ppd->custom.params[4].order);

  // Every constraint is written in both directions.
  EXPECT_EQ(0u, ppd->constraints.size() % 2);
  // An empty option stands for a constraint that names the feature without an option.
  const PpdConstraint first{"OROutputOptions", "None", "ORStaple", ""};
  EXPECT_NE(ppd->constraints.end(), std::find_if(ppd->constraints.begin(), ppd->constraints.end(), [&](const auto& c) {
              return c.feature1 == first.feature1 && c.option1 == first.option1 && c.feature2 == first.feature2 &&
                     c.option2.empty();
            }));
}

TEST(Ppd, ValuesTranslationsAndDefaults) {
  auto ppd = parse_ppd(bytes_of(kSmall));
  ASSERT_TRUE(ppd);
  // Hex substrings in a translation string are ISO Latin-1 bytes.
  EXPECT_EQ(u"Small \u00e9t\u00e9 Printer", Ppd::decode_translation(ppd->attribute("NickName")));
  const PpdFeature* duplex = ppd->feature("Duplex");
  ASSERT_NE(nullptr, duplex);
  // A quoted value runs over lines up to its closing quote.
  EXPECT_EQ("<</Duplex true\n  /Tumble false>> setpagedevice", duplex->options[1].invocation);
  // A default that names no option falls back to the first.
  EXPECT_EQ("None", duplex->default_option);
  // A feature without options is not kept.
  EXPECT_EQ(nullptr, ppd->feature("Empty"));
  // The asterisk tells a feature from an option, so either option may be left out: the first line
  // gives Option1 None against Duplex with an empty option2, the second Duplex with an empty
  // option1 against Option1 None.
  ASSERT_EQ(2u, ppd->constraints.size());
  EXPECT_EQ("None", ppd->constraints[0].option1);
  EXPECT_EQ("", ppd->constraints[0].option2);
  EXPECT_EQ("Duplex", ppd->constraints[1].feature1);
  EXPECT_EQ("", ppd->constraints[1].option1);
}

TEST(Ppd, NativeTrueTypeFontsAreOfferedForAPrinterThatRendersType42Fonts) {
  struct Case {
    const char* rasterizer;
    bool native;
  };
  for (const Case& c : {Case{"*TTRasterizer: Type42\n", true}, Case{"*TTRasterizer: None\n", false}, Case{"", false}}) {
    SCOPED_TRACE(c.rasterizer);
    // bytes_of views a temporary string that is gone after this statement, so the Ppd has to own
    // its text.
    auto ppd = parse_ppd(bytes_of(std::string(kSmall) + c.rasterizer));
    ASSERT_TRUE(ppd);
    // The Ppd is moved into the FeatureSet; ppd must not be read after this.
    const FeatureSet features(std::move(*ppd));
    // Names that begin with % are features the host adds itself; kSmall has no such keyword.
    const HostFeature* f = features.find("%TTDownloadFormat");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(c.native, f->option_index("NativeTrueType") >= 0);
    // The two checks go together: an option left out of the list has a reason to show for it, and
    // one that is offered has none.
    EXPECT_EQ(c.native, features.why_not_offered(*f, "NativeTrueType").empty());
    // Bitmap keeps index 2 in all three cases, so leaving out NativeTrueType does not shift it.
    EXPECT_EQ(2, f->option_index("Bitmap"));
  }
}

// The host's PostScript is of level 2 at least; a printer gets the levels
// from 2 to its own, the highest by default, and a level it is not offered
// is refused saying why.
TEST(Ppd, LanguageLevelsFromTwoToThePrintersOwnAreOffered) {
  struct Case {
    const char* level;
    std::vector<std::string> offered;
  };
  const Case cases[] = {
      {"*LanguageLevel: \"3\"\n", {"2", "3"}},
      {"*LanguageLevel: \"2\"\n", {"2"}},
      // A printer of level 1 cannot be driven lower than the host writes.
      {"*LanguageLevel: \"1\"\n", {"2"}},
      {"", {"2", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    auto features = features_of(bytes_of(std::string(kSmall) + c.level));
    ASSERT_TRUE(features);
    const HostFeature* f = features->find("%OutputPSLevel");
    ASSERT_NE(nullptr, f);
    std::vector<std::string> offered;
    for (const HostOption& o : f->options) offered.push_back(o.keyword);
    EXPECT_EQ(c.offered, offered);
    // The levels are listed upwards, so the last one is the highest and the default; new Settings
    // start from it.
    EXPECT_EQ(c.offered.back(), f->default_option);
    EXPECT_EQ(c.offered.back(), Settings(features, u"P").option(*f));
    EXPECT_NE(std::string::npos, features->why_not_offered(*f, "1").find("level 2 at least"));
    EXPECT_EQ("", features->why_not_offered(*f, "2"));
    // Level 3 needs a reason exactly when level 2 stands alone. For a printer of level 1 the list
    // is {"2"}, its size is 1, and the reason for "3" must not be empty.
    EXPECT_EQ(c.offered.size() == 1, !features->why_not_offered(*f, "3").empty());
    // Nothing to say of an option the host does not know.
    EXPECT_EQ("", features->why_not_offered(*f, "4"));
  }
}

// A DEVMODE's level of PostScript prints at the nearest level the host
// writes for the printer: level 1 at 2, a level above the printer's at
// the printer's own; a number that is no level leaves the default.
TEST(Ppd, ADevmodesLanguageLevelPrintsAtTheNearestLevelOffered) {
  struct Case {
    const char* printer;
    std::uint32_t asked;
    const char* printed;
  };
  const Case cases[] = {
      {"*LanguageLevel: \"3\"\n", 1, "2"}, {"*LanguageLevel: \"3\"\n", 2, "2"},
      {"*LanguageLevel: \"3\"\n", 3, "3"}, {"*LanguageLevel: \"3\"\n", 0, "3"},
      {"*LanguageLevel: \"3\"\n", 4, "3"}, {"*LanguageLevel: \"2\"\n", 1, "2"},
      {"*LanguageLevel: \"2\"\n", 3, "2"}, {"*LanguageLevel: \"1\"\n", 1, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + " asked " + std::to_string(c.asked));
    auto features = features_of(bytes_of(std::string(kSmall) + c.printer));
    ASSERT_TRUE(features);
    // Starting from the settings' own DEVMODE keeps the signature, size and selections valid, so
    // the patched level is the one thing merge can react to.
    auto dm = Settings(features, u"P").devmode();
    vbytes::store_u32(dm.data() + sizeof(DEVMODEW) + host_part::kLanguageLevel, c.asked);
    Settings merged(features, u"P");
    merged.merge(dm);
    EXPECT_EQ(c.printed, merged.option("%OutputPSLevel"));
    // The number is brought into line as well as the option: a level 2 printer asked for 3 writes
    // 2 into its next DEVMODE, not the 3 it was given.
    EXPECT_EQ(std::atoi(c.printed), static_cast<int>(vbytes::load_u32(merged.devmode().data() + sizeof(DEVMODEW) +
                                                                      host_part::kLanguageLevel)));
  }
}

TEST(Ppd, ACustomSizeRangeTheWrongWayRoundIsNotTaken) {
  const char text[] =
      "*PPD-Adobe: \"4.3\"\n"
      "*CustomPageSize True: \"\"\n"
      "*ParamCustomPageSize Width: 1 points 900 100\n"
      "*ParamCustomPageSize Height: 2 points 100 900\n";
  auto ppd = parse_ppd(bytes_of(text));
  ASSERT_TRUE(ppd);
  // An order of 0 marks a parameter that was not taken. The reversed width is dropped by itself:
  // the file still parses and the height after it is kept.
  EXPECT_EQ(0, ppd->custom.params[0].order);
  EXPECT_EQ(0, ppd->custom.params[0].max);
  EXPECT_EQ(900, ppd->custom.params[1].max);
}

TEST(Ppd, ACustomSizeParameterOrderOutsideTheFivePlacesIsNotTaken) {
  // Found by fuzzing: an order of 1e10 was turned into an int out of its range.
  struct Case {
    const char* order;
    int taken;  // 0: not taken
  };
  // The place has to be a whole number from 1 to 5. The cases cover both ends, the values just
  // outside them, a fraction, and nan and inf, which a conversion to int could not represent.
  const Case cases[] = {{"1e10", 0}, {"-1e10", 0}, {"0", 0}, {"6", 0}, {"2.5", 0},
                        {"nan", 0},  {"inf", 0},   {"1", 1}, {"5", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    const std::string text = std::string("*PPD-Adobe: \"4.3\"\n*CustomPageSize True: \"\"\n") +
                             "*ParamCustomPageSize Width: " + c.order + " points 100 900\n";
    auto ppd = parse_ppd(bytes_of(text));
    ASSERT_TRUE(ppd);
    EXPECT_EQ(c.taken, ppd->custom.params[0].order);
    // The parameter is dropped as a whole: with a place that is refused, the valid range 100 to
    // 900 is not stored either and max stays 0.
    EXPECT_EQ(c.taken ? 900 : 0, ppd->custom.params[0].max);
  }
}

TEST(Ppd, CarriageReturnsAtLineEndsAreIgnored) {
  std::string crlf;
  for (char c : std::string(kSmall)) {
    // The carriage return goes in before each line feed, so the break inside the quoted Duplex
    // value gets one too.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  auto ppd = parse_ppd(bytes_of(crlf));
  ASSERT_TRUE(ppd);
  ASSERT_NE(nullptr, ppd->feature("Duplex"));
  EXPECT_EQ("DuplexNoTumble", ppd->feature("Duplex")->options[1].keyword);
  EXPECT_EQ(u"Long Edge", ppd->feature("Duplex")->options[1].display);
}

TEST(Ppd, KeywordsWithControlCharactersAreNotTaken) {
  // Found by fuzzing: a NUL inside an option keyword.
  const char text[] =
      "*PPD-Adobe: \"4.3\"\n"
      "*OpenUI *Duplex: PickOne\n"
      "*Duplex None: \"\"\n"
      "*Duplex Lo\0ng: \"\"\n"
      "*Duplex Sh\x1Bort: \"\"\n"
      "*Duplex Tab\tbed: \"\"\n"
      "*Dup\0lex Long: \"\"\n"
      "*Default\0Duplex: Long\n"
      "*CloseUI: *Duplex\n";
  // The length is given because a view made from the bare pointer would end at the first NUL; the
  // 1 taken off is the terminator of the literal.
  auto ppd = parse_ppd(bytes_of(std::string_view(text, sizeof text - 1)));
  ASSERT_TRUE(ppd);
  const PpdFeature* duplex = ppd->feature("Duplex");
  ASSERT_NE(nullptr, duplex);
  // The options with a NUL, an escape and a tab in their keywords are left out one by one, without
  // the file being refused.
  ASSERT_EQ(1u, duplex->options.size());
  EXPECT_EQ("None", duplex->options[0].keyword);
  // The line with a NUL after *Default does not set a default, so the first option is taken.
  EXPECT_EQ("None", duplex->default_option);
  EXPECT_EQ(1u, ppd->attributes.size());  // *PPD-Adobe alone
}

TEST(Ppd, FilesThatBreakTheFormatAreRefused) {
  std::string many_features = "*PPD-Adobe: \"4.3\"\n";
  // Counting up to and including the limit makes one feature too many. Each has an option, since a
  // feature without options is not kept.
  for (std::size_t i = 0; i <= kMaxFeatures; ++i)
    many_features += "*OpenUI *F" + std::to_string(i) + ": PickOne\n*F" + std::to_string(i) + " A: \"\"\n*CloseUI: *F" +
                     std::to_string(i) + "\n";
  std::string many_options = "*PPD-Adobe: \"4.3\"\n*OpenUI *F: PickOne\n";
  // One option over the limit, all in a single feature.
  for (std::size_t i = 0; i <= kMaxOptions; ++i) many_options += "*F O" + std::to_string(i) + ": \"\"\n";
  many_options += "*CloseUI: *F\n";
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  // Each text is refused for the first thing wrong in it. The feature opened twice is also left
  // open at the end, but the repeated name comes first and is the reason given.
  const Case cases[] = {
      {"not a PPD", "%!PS-Adobe-3.0\n", "not a PPD file"},
      {"quoted value without its end", "*PPD-Adobe: \"4.3\"\n*NickName: \"Open\n", "quoted value without its end"},
      {"feature inside a feature", "*PPD-Adobe: \"4.3\"\n*OpenUI *A: PickOne\n*OpenUI *B: PickOne\n",
       "feature opened inside another"},
      {"closed under another name", "*PPD-Adobe: \"4.3\"\n*OpenUI *A: PickOne\n*CloseUI: *B\n",
       "feature closed under another name"},
      {"never closed", "*PPD-Adobe: \"4.3\"\n*OpenUI *A: PickOne\n*A X: \"\"\n", "feature not closed"},
      {"a feature twice", "*PPD-Adobe: \"4.3\"\n*OpenUI *A: PickOne\n*CloseUI: *A\n*OpenUI *A: PickOne\n",
       "feature without a new name"},
      {"too many features", many_features, "too many features"},
      {"too many options", many_options, "too many options"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new error for each case, so a reason left by the case before cannot satisfy the check.
    PpdError error;
    EXPECT_FALSE(parse_ppd(bytes_of(c.text), &error));
    EXPECT_EQ(c.reason, error.what);
  }
  std::vector<std::uint8_t> huge(kMaxPpdSize + 1, ' ');
  EXPECT_FALSE(parse_ppd(huge));
}

}  // namespace
