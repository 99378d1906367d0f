// The settings of a document and a printer: defaults, the host's part of
// the DEVMODE byte by byte, the public fields kept in step, merging a
// caller's DEVMODE, the installable options in printer data, and the PPD's
// constraints.
#include <cstring>

#include "byte_compare.h"
#include "pshost/core/settings.h"
#include "pshost_test_util.h"
#include "spooler_fixture.h"

using namespace vplat::pshost;
using namespace pshost_test;

namespace {

// Drives Settings through its inputs and checks what comes out. A Settings starts from the
// defaults of a FeatureSet, changes by set_option, by merging a DEVMODE or by loading installed
// options from a printer, and is read back through option, public_part and devmode. The DEVMODE
// made here is a DEVMODEW followed by the host's part, which holds what the public fields cannot
// say. The fixture shares one FeatureSet of the sample printer between the Settings of a test; the
// SettingsOwnNames tests build theirs from small PPDs, and InstalledOptionsTest adds a printer of
// the spooler fixture.
class SettingsTest : public ::testing::Test {
 protected:
  std::shared_ptr<const FeatureSet> fs_ = fixture_features();
  // Has to stay below fs_: members are initialised in the order they are declared, and this one is
  // made from fs_.
  Settings s_{fs_, u"Orvo 7400"};

  // Changes s_ by name. An assertion that fails here leaves this helper but not the test that
  // called it, which runs on with the option unset.
  void set(std::string_view feature, std::string_view option) {
    const HostFeature* f = fs_->find(feature);
    ASSERT_NE(nullptr, f) << feature;
    ASSERT_TRUE(s_.set_option(*f, option)) << feature << " " << option;
  }
  // A view into dm, so the vector has to outlive it and be at least as long as a DEVMODEW.
  std::span<const std::uint8_t> host_part(const std::vector<std::uint8_t>& dm) {
    return std::span<const std::uint8_t>(dm).subspan(sizeof(DEVMODEW));
  }
};

TEST_F(SettingsTest, TheHostPartOfTheDefaultsByteByByte) {
  ASSERT_TRUE(fs_);
  const auto dm = s_.devmode();
  ASSERT_EQ(sizeof(DEVMODEW) + kHostPartSize, dm.size());
  const auto part = host_part(dm);
  // Numbers are stored low byte first: C4 01 is 0x1C4, or 452. The custom size is in whole
  // micrometres, points times 25400 / 72: 595 points are 209902.8, rounded to 209903, and 842
  // points are 297038.9, rounded to 297039.
  EXPECT_BYTES_EQ(vtest::hex(R"(
      56 50 53 48   # signature "VPSH"
      C4 01 00 00   # size of the part, 452
      01 00 00 00   # version
      11 00 00 00   # flags: error handler, metafile spooling
      00 00 00 00   # output format: speed
      00 00 00 00   # TrueType download: automatic
      03 00 00 00   # language level 3
      EF 33 03 00   # custom width 209903 um (595 points, the default A4)
      4F 88 04 00   # custom height 297039 um (842 points)
      00 00 00 00   # width offset
      00 00 00 00   # height offset
      01 00 00 00   # feed: short edge
  )"),
                  part.subspan(0, 0x30));
  EXPECT_BYTES_EQ(vtest::hex("00 00 00 00"), part.subspan(0x88, 4));  // one page per sheet
  // The count stands at 0xC0 and two bytes for each slot follow from 0xC4, so slot n is found at
  // 0xC4 + 2n. The first byte is the index of the chosen option; Tray1 has index 1 because the
  // host's own entry takes index 0.
  EXPECT_BYTES_EQ(vtest::hex(R"(
      36 00 00 00   # 54 selections
      01 FF         # PageSize: A4 (after A3)
      01 FF         # PageRegion: A4
      01 FF         # InputSlot: Tray1 (after the host's *UseFormTrayTable)
  )"),
                  part.subspan(0xC0, 10));
  // The installable options take the last slots.
  const HostFeature* memory = fs_->find("InstalledMemory");
  ASSERT_NE(nullptr, memory);
  // The 54 features fill slots 0 to 53. With 48 document features in front, the installable ones
  // have slots 48 to 53, the six that are written to printer data further down.
  EXPECT_EQ(53, memory->slot);
  EXPECT_EQ(48u, fs_->document_feature_count());
  // Slots beyond the PPD's features hold none.
  EXPECT_BYTES_EQ(vtest::hex("FF FF"), part.subspan(0xC4 + 2 * 54, 2));
}

TEST_F(SettingsTest, OptionsKeepThePublicFieldsAndTheHostPartInStep) {
  struct Case {
    std::string_view feature, option;
    std::size_t offset;  // in the public part, or kHostPartSize + offset in the host's part
    int value;
  };
  // The flags start at 0x11, so BackToFront adds 0x08 to give 0x19 and Mirroring adds 0x02 to give
  // 0x13. A paper without a DMPAPER number is DMPAPER_USER and is told by its size, in tenths of a
  // millimetre: 2699 is 269.9 mm.
  const Case cases[] = {
      {"PageSize", "A3", offsetof(DEVMODEW, dmPaperSize), DMPAPER_A3},
      {"PageSize", "Letter", offsetof(DEVMODEW, dmPaperSize), DMPAPER_LETTER},
      {"PageSize", "OR8-KAI", offsetof(DEVMODEW, dmPaperSize), DMPAPER_USER},
      {"PageSize", "OR8-KAI", offsetof(DEVMODEW, dmPaperWidth), 2699},
      {"Duplex", "DuplexNoTumble", offsetof(DEVMODEW, dmDuplex), DMDUP_VERTICAL},
      {"Duplex", "DuplexTumble", offsetof(DEVMODEW, dmDuplex), DMDUP_HORIZONTAL},
      {"Collate", "False", offsetof(DEVMODEW, dmCollate), DMCOLLATE_FALSE},
      {"Resolution", "1200dpi", offsetof(DEVMODEW, dmPrintQuality), 1200},
      {"%Orientation", "Landscape", offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE},
      {"%PagePerSheet", "4", sizeof(DEVMODEW) + host_part::kLayout, 2},
      {"%PagePerSheet", "Booklet", sizeof(DEVMODEW) + host_part::kLayout, 6},
      {"%OutputFormat", "EPS", sizeof(DEVMODEW) + host_part::kOutputFormat, 2},
      {"%OutputPSLevel", "2", sizeof(DEVMODEW) + host_part::kLanguageLevel, 2},
      {"%PageOrder", "BackToFront", sizeof(DEVMODEW) + host_part::kFlags, 0x19},
      {"%Mirroring", "True", sizeof(DEVMODEW) + host_part::kFlags, 0x13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + std::string(c.option));
    // New settings for each case, as the expected flags count on the defaults being in place.
    Settings s(fs_, u"Orvo 7400");
    const HostFeature* f = fs_->find(c.feature);
    ASSERT_NE(nullptr, f);
    ASSERT_TRUE(s.set_option(*f, c.option));
    EXPECT_EQ(c.option, s.option(*f));
    const auto dm = s.devmode();
    // From sizeof(DEVMODEW) on the offset lies in the host's part, where the fields checked are 32
    // bits wide. The public fields checked are 16 bits and signed, hence the cast before widening.
    const int value = c.offset >= sizeof(DEVMODEW) ? static_cast<int>(vbytes::load_u32(dm.data() + c.offset))
                                                   : static_cast<std::int16_t>(vbytes::load_u16(dm.data() + c.offset));
    EXPECT_EQ(c.value, value);
  }
}

TEST_F(SettingsTest, UnknownOptionsAndCustomSizesOutsideTheRangesAreRefused) {
  const HostFeature* size = fs_->find("PageSize");
  const HostFeature* custom = fs_->find("%CustomPageSize");
  ASSERT_TRUE(size && custom);
  EXPECT_FALSE(s_.set_option(*size, "A0"));
  // A refused option leaves the earlier choice standing.
  EXPECT_EQ("A4", s_.option(*size));
  // The value is written as width, height, the two offsets and the feed edge, with lengths in
  // points. Until it is set it follows the default paper, here A4.
  EXPECT_EQ("595 842 0 0 ShortEdge", s_.option(*custom));
  EXPECT_TRUE(s_.set_option(*custom, "612 792 0 0 LongEdge"));
  EXPECT_EQ("612 792 0 0 LongEdge", s_.option(*custom));
  // In turn: a width under the PPD's minimum of 252, a height over its maximum of 1224, an unknown
  // edge, missing fields, and a width offset that is not allowed.
  for (std::string_view bad : {"100 792 0 0 ShortEdge", "612 2000 0 0 ShortEdge", "612 792 0 0 Sideways",
                               "612 792", "612 792 5 0 ShortEdge"}) {
    SCOPED_TRACE(std::string(bad));
    EXPECT_FALSE(s_.set_option(*custom, bad));
    EXPECT_EQ("612 792 0 0 LongEdge", s_.option(*custom));
  }
  // The custom size is the paper once CustomPageSize is chosen.
  set("PageSize", "CustomPageSize");
  const auto [w, h] = s_.paper_points();
  // Compared with a tolerance because a DEVMODE holds the size in whole micrometres; half of one
  // is about 0.0014 points.
  EXPECT_NEAR(612, w, 0.01);
  EXPECT_NEAR(792, h, 0.01);
}

TEST_F(SettingsTest, MergingTakesTheHostPartOfTheSamePpdAndThePublicFieldsMarked) {
  set("ORStaple", "TopDoublePort");
  set("%PagePerSheet", "2");
  set("%Orientation", "RotatedLandscape");
  set("Duplex", "DuplexTumble");
  auto dm = s_.devmode();
  // The caller asks for A3 in the public part, keeps the orientation and
  // marks nothing else.
  DEVMODEW pub{};
  // The public part is copied out of the byte vector and back, which avoids reading the bytes
  // through a DEVMODEW pointer.
  std::memcpy(&pub, dm.data(), sizeof pub);
  pub.dmPaperSize = DMPAPER_A3;
  pub.dmDuplex = DMDUP_SIMPLEX;
  // dmFields says which public fields the caller means. The simplex set above is not marked, so it
  // has to lose against the DuplexTumble in the host's part.
  pub.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  std::memcpy(dm.data(), &pub, sizeof pub);

  Settings fresh(fs_, u"Orvo 7400");
  fresh.merge(dm);
  EXPECT_EQ("TopDoublePort", fresh.option("ORStaple"));
  EXPECT_EQ("2", fresh.option("%PagePerSheet"));
  // The public field knows portrait and landscape alone. A marked landscape agrees with
  // RotatedLandscape, so the finer choice of the host's part is kept.
  EXPECT_EQ("RotatedLandscape", fresh.option("%Orientation"));
  EXPECT_EQ("DuplexTumble", fresh.option("Duplex"));  // not marked: the host part holds
  EXPECT_EQ("A3", fresh.option("PageSize"));          // marked: the public field wins

  // A portrait public part turns the rotated landscape back.
  pub.dmOrientation = DMORIENT_PORTRAIT;
  std::memcpy(dm.data(), &pub, sizeof pub);
  // Merged into the same settings again, this time with the orientation in the two parts at odds;
  // the marked public field decides.
  fresh.merge(dm);
  EXPECT_EQ("Portrait", fresh.option("%Orientation"));
}

TEST_F(SettingsTest, AHostPartThatDoesNotFitIsIgnored) {
  set("ORStaple", "TopDoublePort");
  // Holds a staple position other than the default, so that None after a merge shows the host's
  // part was passed over.
  const auto good = s_.devmode();
  struct Case {
    const char* what;
    std::size_t offset;  // in the host part
    std::uint32_t value;
  };
  // Each case spoils one number of an otherwise good part: the size is 452, the version 1 and the
  // count 54 when it fits. The count ties the part to its PPD, as the slots would mean other
  // features under another one.
  const Case cases[] = {
      {"another signature", host_part::kSignature, 0x11111111},
      {"another part size", host_part::kSize, 100},
      {"another version", host_part::kVersion, 2},
      {"another PPD (feature count)", host_part::kSelectionCount, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dm = good;
    // Offsets of the cases count from the start of the host's part, which follows the DEVMODEW.
    vbytes::store_u32(dm.data() + sizeof(DEVMODEW) + c.offset, c.value);
    Settings fresh(fs_, u"Orvo 7400");
    fresh.merge(dm);
    EXPECT_EQ("None", fresh.option("ORStaple"));
  }
  // An option index beyond the feature's options is not taken.
  auto dm = good;
  // The low byte of the feature's slot is its option index; ORStaple has 18 options, so 200 names
  // none of them.
  dm[sizeof(DEVMODEW) + host_part::kSelections + 2 * static_cast<std::size_t>(fs_->find("ORStaple")->slot)] = 200;
  Settings fresh(fs_, u"Orvo 7400");
  fresh.merge(dm);
  EXPECT_EQ("None", fresh.option("ORStaple"));
  // Nor a DEVMODE shorter than it says.
  dm = good;
  // Leaves 10 bytes of the host's part, too few for its fields, while the sizes written in the
  // DEVMODEW still promise the whole of it.
  dm.resize(sizeof(DEVMODEW) + 10);
  fresh.merge(dm);
  EXPECT_EQ("None", fresh.option("ORStaple"));
  // These 40 bytes end inside the device name, the first field of a DEVMODEW, so not even the
  // public part can be read and the paper stays at its default.
  fresh.merge(std::span<const std::uint8_t>(dm.data(), 40));
  EXPECT_EQ("A4", fresh.option("PageSize"));
}

// A feature of a PPD written in a test, with its default and options.
std::string feature_text(std::string_view feature, std::string_view default_option,
                         const std::vector<std::string_view>& options) {
  const std::string f(feature);
  // The default is written as given, without checking that it is among the options. The text has
  // no header and closes what it opens, so several features can be joined after one kPpdHeader.
  std::string text = "*OpenUI *" + f + ": PickOne\n*Default" + f + ": " + std::string(default_option) + "\n";
  for (std::string_view o : options) text += "*" + f + " " + std::string(o) + ": \"\"\n";
  return text + "*CloseUI: *" + f + "\n";
}
// Goes in front of the features: parse_ppd refuses a text without it as not a PPD file.
constexpr std::string_view kPpdHeader = "*PPD-Adobe: \"4.3\"\n";

// PPDs whose Collate or Duplex options do not use the standard names.
TEST(SettingsOwnNames, ADevmodeReadsBackToTheOptionsItWasMadeFrom) {
  struct Case {
    std::string_view feature, default_option;
    std::vector<std::string_view> options;
    std::size_t field;
    int value;  // of the public field
  };
  // The public value has to be found for names the standard does not list. Beside False, both On
  // and Trui stand for collated; Long stands for the long edge, DMDUP_VERTICAL, and Off beside
  // DuplexTumble is another way to say one-sided.
  const Case cases[] = {
      {"Collate", "On", {"On", "False"}, offsetof(DEVMODEW, dmCollate), DMCOLLATE_TRUE},
      {"Collate", "Trui", {"Trui", "False"}, offsetof(DEVMODEW, dmCollate), DMCOLLATE_TRUE},  // found by fuzzing
      {"Collate", "Off", {"On", "Off"}, offsetof(DEVMODEW, dmCollate), DMCOLLATE_FALSE},
      {"Duplex", "Long", {"Long", "None"}, offsetof(DEVMODEW, dmDuplex), DMDUP_VERTICAL},
      {"Duplex", "None", {"None", "Long", "Short"}, offsetof(DEVMODEW, dmDuplex), DMDUP_SIMPLEX},
      {"Duplex", "DuplexTumble", {"Off", "DuplexTumble"}, offsetof(DEVMODEW, dmDuplex), DMDUP_HORIZONTAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + std::string(c.default_option));
    const auto fs =
        features_of(bytes_of(std::string(kPpdHeader) + feature_text(c.feature, c.default_option, c.options)));
    ASSERT_TRUE(fs);
    const Settings made(fs, u"Own Names");
    // Makes sure the PPD's default was taken, as the rest of the case compares with it.
    ASSERT_EQ(c.default_option, made.option(c.feature));
    const auto dm = made.devmode();
    EXPECT_EQ(c.value, static_cast<std::int16_t>(vbytes::load_u16(dm.data() + c.field)));
    // Read into settings that hold another option.
    Settings back(fs, u"Own Names");
    const HostFeature* f = fs->find(c.feature);
    // Picks an option that is not the default, so the merge has something to change: for {"On",
    // "False"} with On it sets False, the last; for {"On", "Off"} with Off the last is the default
    // itself, so it sets On, the first.
    ASSERT_TRUE(back.set_option(*f, c.options.back() == c.default_option ? c.options.front() : c.options.back()));
    back.merge(dm);
    EXPECT_EQ(c.default_option, back.option(c.feature));
  }
}

TEST(SettingsOwnNames, ACallersFieldTakesAnOptionThatStandsForIt) {
  const auto fs = features_of(bytes_of(std::string(kPpdHeader) + feature_text("Collate", "On", {"On", "False"}) +
                                       feature_text("Duplex", "Long", {"Long", "None"})));
  ASSERT_TRUE(fs);
  struct Case {
    SHORT collate, duplex;
    std::string_view collate_option, duplex_option;
  };
  // The caller gives numbers and the settings look for an option that means the same, whatever its
  // name: DMDUP_VERTICAL finds Long, and DMDUP_SIMPLEX finds None.
  const Case cases[] = {
      {DMCOLLATE_FALSE, DMDUP_SIMPLEX, "False", "None"},
      {DMCOLLATE_TRUE, DMDUP_VERTICAL, "On", "Long"},
      {DMCOLLATE_FALSE, 99, "False", "None"},            // an unknown duplex value is simplex
      {DMCOLLATE_TRUE, DMDUP_HORIZONTAL, "On", "None"},  // no option stands for the short edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.collate) + " " + std::to_string(c.duplex));
    Settings s(fs, u"Own Names");
    // Moves duplex off its default, Long. Where no option stands for the value asked, as in the
    // last case, the None set here is what has to remain.
    ASSERT_TRUE(s.set_option(*fs->find("Duplex"), "None"));
    DEVMODEW in{};
    // A DEVMODE of the public part alone: the braces leave dmDriverExtra at 0, so no host's part
    // is announced, and dmSize gives the length.
    in.dmSize = sizeof in;
    in.dmFields = DM_COLLATE | DM_DUPLEX;
    in.dmCollate = c.collate;
    in.dmDuplex = c.duplex;
    s.merge(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&in), sizeof in));
    EXPECT_EQ(c.collate_option, s.option("Collate"));
    EXPECT_EQ(c.duplex_option, s.option("Duplex"));
  }
}

TEST(SettingsOwnNames, ACallersPrintQualityChoosesTheResolutionThatNamesIt) {
  const auto fs = features_of(bytes_of(std::string(kPpdHeader) + "*ColorDevice: True\n" +
                                       feature_text("Resolution", "600dpi", {"300dpi", "600dpi", "600x1200dpi", "1200dpi"})));
  ASSERT_TRUE(fs);
  struct Case {
    const char* what;
    DWORD fields;
    SHORT quality, y;
    std::string_view option;
    SHORT dm_x, dm_y;
  };
  // The DMRES values are negative and so cannot be taken for dots per inch. A quality of 600 with
  // y marked as 1200 needs the option that names both sides; 300 without a y counts for both and
  // finds 300dpi. Where nothing matches, as with 400, the default of 600dpi stays.
  const Case cases[] = {
      {"an exact resolution", DM_PRINTQUALITY | DM_YRESOLUTION, 1200, 1200, "1200dpi", 1200, 1200},
      {"one of two sides", DM_PRINTQUALITY | DM_YRESOLUTION, 600, 1200, "600x1200dpi", 600, 1200},
      {"the x side alone", DM_PRINTQUALITY, 300, 0, "300dpi", 300, 300},
      {"a resolution no option names", DM_PRINTQUALITY | DM_YRESOLUTION, 400, 400, "600dpi", 600, 600},
      {"high quality: the finest", DM_PRINTQUALITY, DMRES_HIGH, 0, "1200dpi", 1200, 1200},
      {"draft: the coarsest", DM_PRINTQUALITY, DMRES_DRAFT, 0, "300dpi", 300, 300},
      {"medium: the printer's default", DM_PRINTQUALITY, DMRES_MEDIUM, 0, "600dpi", 600, 600},
      {"a field not marked", DM_YRESOLUTION, 1200, 1200, "600dpi", 600, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s(fs, u"Resolutions");
    DEVMODEW in{};
    in.dmSize = sizeof in;
    // A y resolution marked without the print quality is not enough: in the last case 1200 is
    // filled in on both sides and still ignored.
    in.dmFields = c.fields;
    in.dmPrintQuality = c.quality;
    in.dmYResolution = c.y;
    s.merge(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&in), sizeof in));
    EXPECT_EQ(c.option, s.option("Resolution"));
    // The public fields are written from the option chosen and not copied from the caller: after
    // asking for 400 they say 600 by 600, and with the x side alone y is filled in as 300.
    EXPECT_EQ(c.dm_x, s.public_part().dmPrintQuality);
    EXPECT_EQ(c.dm_y, s.public_part().dmYResolution);
  }
}

// The chosen resolution option stays through its own DEVMODE, even where
// another option names the same resolution or the chosen one names none; a
// DEVMODE asking for a resolution from another takes the first naming it.
TEST(SettingsOwnNames, TheChosenResolutionOptionStaysThroughItsOwnDevmode) {
  struct Case {
    std::vector<std::string_view> options;
    std::string_view default_option, asked_600;
  };
  // 0600dpi and 600dpi name the same resolution, so the public number cannot tell them apart, and
  // Fine names none. asked_600 is the option that comes first in the PPD among those naming 600.
  const Case cases[] = {
      {{"300dpi", "0600dpi", "600dpi"}, "600dpi", "0600dpi"},
      {{"300dpi", "600dpi", "0600dpi"}, "0600dpi", "600dpi"},
      {{"300dpi", "Fine", "600dpi"}, "Fine", "600dpi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options[1]) + " before " + std::string(c.options[2]));
    const auto fs = features_of(bytes_of(std::string(kPpdHeader) + feature_text("Resolution", c.default_option, c.options)));
    ASSERT_TRUE(fs);
    Settings s(fs, u"Resolutions");
    Settings back(fs, u"Resolutions");
    // The host's part carries the exact selection. In the first case the public 600 would also fit
    // 0600dpi, which comes earlier, yet 600dpi must come back.
    back.merge(s.devmode());
    EXPECT_EQ(c.default_option, back.option("Resolution"));
    // Leaves the 600 options first, because a chosen option that already names the resolution
    // asked for stays. From 300dpi the request has to search, and in the first case finds 0600dpi.
    ASSERT_TRUE(back.set_option(*fs->find("Resolution"), "300dpi"));
    DEVMODEW in{};
    in.dmSize = sizeof in;
    in.dmFields = DM_PRINTQUALITY;
    in.dmPrintQuality = 600;
    back.merge(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&in), sizeof in));
    EXPECT_EQ(c.asked_600, back.option("Resolution"));
  }
}

TEST(SettingsOwnNames, AMonochromeDevmodeChoosesThePrintersGreyMode) {
  struct Case {
    std::string feature;
    std::vector<std::string_view> options;
    std::string_view grey, colour;
  };
  // The grey option is known by its name, Gray, Grayscale or Black, wherever it stands. In the
  // last case two options print colour, and going back to colour takes RGB, the earlier one.
  const Case cases[] = {
      {"ColorModel", {"CMYK", "Gray"}, "Gray", "CMYK"},
      {"XYColorMode", {"Color", "Black"}, "Black", "Color"},
      {"ColorModel", {"RGB", "Grayscale", "CMYK"}, "Grayscale", "RGB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature + " " + std::string(c.grey));
    const auto fs =
        features_of(bytes_of(std::string(kPpdHeader) + "*ColorDevice: True\n" + feature_text(c.feature, c.colour, c.options)));
    ASSERT_TRUE(fs);
    // color_mode gives the feature that chooses between colour and grey, or null where the PPD has
    // none.
    ASSERT_NE(nullptr, fs->color_mode());
    Settings s(fs, u"Colours");
    EXPECT_FALSE(s.monochrome());
    DEVMODEW in{};
    in.dmSize = sizeof in;
    // Without DM_COLOR the value in dmColor would not be marked as the caller's wish.
    in.dmFields = DM_COLOR;
    in.dmColor = DMCOLOR_MONOCHROME;
    s.merge(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&in), sizeof in));
    EXPECT_EQ(c.grey, s.option(c.feature));
    EXPECT_TRUE(s.monochrome());
    // And back: the first option that prints colour.
    in.dmColor = DMCOLOR_COLOR;
    // The same DEVMODE goes in again with just dmColor changed; its field is still marked.
    s.merge(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&in), sizeof in));
    EXPECT_EQ(c.colour, s.option(c.feature));
    EXPECT_FALSE(s.monochrome());
    // The printer's grey mode chosen as an option is a monochrome job.
    ASSERT_TRUE(s.set_option(*fs->find(c.feature), c.grey));
    // The link works the other way too: setting the option by name changes the public field, with
    // no DEVMODE involved.
    EXPECT_EQ(DMCOLOR_MONOCHROME, s.public_part().dmColor);
  }
  // A feature of another name is no colour mode.
  const auto other = features_of(bytes_of(std::string(kPpdHeader) + feature_text("MediaColor", "White", {"White", "Black"})));
  ASSERT_TRUE(other);
  EXPECT_EQ(nullptr, other->color_mode());
}

// A PPD that offers a colour mode without saying the printer is a colour
// device: the DEVMODE says grey, and reading it back keeps the mode chosen.
TEST(SettingsOwnNames, APrinterThatIsNoColourDeviceKeepsItsColourModeThroughItsOwnDevmode) {
  const auto fs = features_of(bytes_of(std::string(kPpdHeader) + feature_text("XYColorMode", "Color", {"Color", "Black"})));
  ASSERT_TRUE(fs);
  ASSERT_NE(nullptr, fs->color_mode());
  Settings s(fs, u"Colours");
  EXPECT_EQ("Color", s.option("XYColorMode"));
  // With no *ColorDevice line the public field says monochrome although the option chosen is
  // Color.
  EXPECT_EQ(DMCOLOR_MONOCHROME, s.public_part().dmColor);
  Settings back(fs, u"Colours");
  // The grey in this DEVMODE is what the settings write for Color on such a printer, so it is no
  // request for Black. In the test before, the same field from a caller does switch the mode.
  back.merge(s.devmode());
  EXPECT_EQ("Color", back.option("XYColorMode"));
  EXPECT_EQ(DMCOLOR_MONOCHROME, back.public_part().dmColor);
}

TEST(SettingsOwnNames, ACallersFieldLeavesAnInstalledOptionAlone) {
  // The group makes this Duplex an installable option: it says what the printer has and not how a
  // document is printed.
  const auto fs = features_of(bytes_of(std::string(kPpdHeader) + "*OpenGroup: InstallableOptions\n" +
                                       feature_text("Duplex", "None", {"None", "DuplexNoTumble"}) +
                                       "*CloseGroup: InstallableOptions\n"));
  ASSERT_TRUE(fs);
  Settings s(fs, u"Own Names");
  DEVMODEW in{};
  in.dmSize = sizeof in;
  in.dmFields = DM_DUPLEX;
  in.dmDuplex = DMDUP_VERTICAL;
  // DuplexNoTumble would fit the value marked here, but a document's DEVMODE must not change what
  // counts as installed.
  s.merge(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&in), sizeof in));
  EXPECT_EQ("None", s.option("Duplex"));
}

TEST_F(SettingsTest, ConstraintsRuleOutOptionsAndNameTheirReasons) {
  const HostFeature* staple = fs_->find("ORStaple");
  const HostFeature* size = fs_->find("PageSize");
  ASSERT_TRUE(staple && size);
  // Without a finisher every staple position but None is ruled out.
  auto out = s_.constrained_options(*staple);
  // The 18 options less None.
  EXPECT_EQ(17u, out.size());
  EXPECT_EQ(out.end(), std::find(out.begin(), out.end(), "None"));
  // A reason is the choice that stands in the way, as feature and option: here that no finisher is
  // installed.
  EXPECT_EQ((std::vector<Choice>{{"OROutputOptions", "None"}}), s_.reasons(*staple, "TopDoublePort"));
  EXPECT_TRUE(s_.reasons(*staple, "None").empty());

  set("OROutputOptions", "Finisher");
  EXPECT_TRUE(s_.constrained_options(*staple).empty());
  set("ORStaple", "TopDoublePort");
  // A stapled job cannot be on A5; a constraint without an option counts
  // every option but None, False and Off.
  EXPECT_EQ((std::vector<Choice>{{"ORStaple", "TopDoublePort"}}), s_.reasons(*size, "A5"));
  // The paper is still A4, which goes with the staple; being able to choose A5 is not yet a
  // conflict.
  EXPECT_FALSE(s_.has_conflict());
  set("PageSize", "A5");
  EXPECT_TRUE(s_.has_conflict());
  // PageSize has slot 0 and so is reached before ORStaple. It goes to A3, its first option, and
  // not to the default A4; resolve_installed, tested next, tries the default first.
  s_.resolve_conflicts();
  EXPECT_FALSE(s_.has_conflict());
  // The first feature in slot order that is ruled out moves: PageSize.
  EXPECT_EQ("A3", s_.option(*size));
}

// A DEVMODE made while the printer had a unit it has since lost (or a
// default stored then) is resolved against what the printer has: only the
// installed options' reasons move a document feature, to its default, else
// its first option they allow.
TEST_F(SettingsTest, ResolvingAgainstTheInstalledOptionsMovesWhatTheyRuleOutAlone) {
  const struct {
    const char* what;
    std::vector<Choice> set;  // installed options first, then the document's
    std::vector<Choice> after;
    bool moved;
  } cases[] = {
      {"no duplex unit: one-sided, and no booklet of the printer's",
       {{"Option3", "False"}, {"Duplex", "DuplexNoTumble"}, {"ORSignature", "LeftSig"}},
       {{"Duplex", "None"}, {"ORSignature", "None"}},
       true},
      {"with the unit both stay",
       {{"Option3", "True"}, {"Duplex", "DuplexTumble"}, {"ORSignature", "RightSig"}},
       {{"Duplex", "DuplexTumble"}, {"ORSignature", "RightSig"}},
       false},
      {"a tray the printer lacks: the default tray",
       {{"Option1", "1TrayModule"}, {"InputSlot", "Tray3"}},
       {{"InputSlot", "Tray1"}},
       true},
      {"a tray the printer has stays", {{"Option1", "1TrayModule"}, {"InputSlot", "Tray2"}}, {{"InputSlot", "Tray2"}},
       false},
      {"the document's own choices among themselves are the user's",
       {{"Option3", "True"}, {"MediaType", "Transparency"}, {"Duplex", "DuplexNoTumble"}},
       {{"MediaType", "Transparency"}, {"Duplex", "DuplexNoTumble"}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s(fs_, u"Orvo 7400");
    // The choices are made in the order listed. set_option takes an option that the constraints
    // rule out, which is how a case gets into the state to be resolved.
    for (const auto& [feature, option] : c.set) {
      const HostFeature* f = fs_->find(feature);
      ASSERT_NE(nullptr, f) << feature;
      ASSERT_TRUE(s.set_option(*f, option)) << feature << " " << option;
    }
    // The result tells whether any feature was moved. Without the duplex unit both Duplex and
    // ORSignature go to None and it is true; where just the document's own choices are involved it
    // is false.
    EXPECT_EQ(c.moved, s.resolve_installed());
    for (const auto& [feature, option] : c.after) EXPECT_EQ(option, s.option(feature)) << feature;
    // The public field follows the duplex it stands for.
    const SHORT duplex = s.option("Duplex") == "None" ? DMDUP_SIMPLEX
                         : s.option("Duplex") == "DuplexTumble" ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
    // After a move the public field has to follow: in the first case DuplexNoTumble became None,
    // so dmDuplex must say simplex.
    EXPECT_EQ(duplex, s.public_part().dmDuplex);
  }
}

class InstalledOptionsTest : public spooler_test::SpoolerTest {};

TEST_F(InstalledOptionsTest, AreKeptInPrinterDataAsFeatureOptionRecords) {
  auto fs = fixture_features();
  spooler_test::Printer printer(open(PRINTER_ALL_ACCESS));
  ASSERT_NE(nullptr, printer.h);
  Settings s(fs, u"x");
  // Nothing has been saved for this printer yet, so the options keep the PPD's defaults.
  s.load_installed(printer);
  EXPECT_EQ("None", s.option("Option1"));
  ASSERT_TRUE(s.set_option(*fs->find("Option1"), "2TrayModule"));
  ASSERT_TRUE(s.set_option(*fs->find("Option2"), "True"));
  // Writes a record for each installable feature and not just for the two changed above: Option3
  // and those after it are stored with their defaults.
  ASSERT_TRUE(s.save_installed(printer));

  BYTE data[512] = {};
  DWORD type = 0, needed = 0, size = 0;
  // Strings that can be written to, as the printer data calls take their names as LPWSTR.
  std::u16string name = u"FeatureKeyword", size_name = u"FeatureKeywordSize";
  // The length is kept as a value of its own beside the records, and has to agree with the size
  // the spooler reports for them.
  ASSERT_EQ(ERROR_SUCCESS, GetPrinterDataW(printer, size_name.data(), &type, reinterpret_cast<LPBYTE>(&size),
                                           sizeof size, &needed));
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  ASSERT_EQ(ERROR_SUCCESS, GetPrinterDataW(printer, name.data(), &type, data, sizeof data, &needed));
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  EXPECT_EQ(size, needed);
  // A record is the feature, a NUL, the option, a NUL and a line feed, in slot order, and one more
  // NUL ends the list. Option1 takes 7 + 1 + 11 + 2 = 21 bytes, and the whole block comes to 128.
  EXPECT_BYTES_EQ(vtest::cat({vtest::ascii("Option1"), vtest::hex("00"), vtest::ascii("2TrayModule"), vtest::hex("00 0A"),
                              vtest::ascii("Option2"), vtest::hex("00"), vtest::ascii("True"), vtest::hex("00 0A"),
                              vtest::ascii("Option3"), vtest::hex("00"), vtest::ascii("True"), vtest::hex("00 0A"),
                              vtest::ascii("OROutputOptions"), vtest::hex("00"), vtest::ascii("None"), vtest::hex("00 0A"),
                              vtest::ascii("ORHolePunchingSettings"), vtest::hex("00"), vtest::ascii("2_Holes"),
                              vtest::hex("00 0A"), vtest::ascii("InstalledMemory"), vtest::hex("00"),
                              vtest::ascii("128Meg"), vtest::hex("00 0A 00")}),
                  std::span<const std::uint8_t>(data, needed));

  // New settings start from the defaults, so these values can only have come from the printer.
  Settings again(fs, u"x");
  again.load_installed(printer);
  EXPECT_EQ("2TrayModule", again.option("Option1"));
  EXPECT_EQ("True", again.option("Option2"));
}

TEST_F(InstalledOptionsTest, ReadingSkipsUnknownRecordsAndStopsAtTheEnd) {
  auto fs = fixture_features();
  spooler_test::Printer printer(open(PRINTER_ALL_ACCESS));
  ASSERT_NE(nullptr, printer.h);
  // Bytes between a record's second NUL and its line feed are skipped; an
  // unknown feature or option is left out; a NUL ends the list, and the
  // size value bounds it.
  const auto block = vtest::cat({vtest::ascii("Nonsense"), vtest::hex("00"), vtest::ascii("X"), vtest::hex("00 0A"),
                                 vtest::ascii("Option1"), vtest::hex("00"), vtest::ascii("Wrong"), vtest::hex("00 0A"),
                                 vtest::ascii("Option2"), vtest::hex("00"), vtest::ascii("True"), vtest::hex("00"),
                                 vtest::ascii("junk"), vtest::hex("0A"), vtest::hex("00"), vtest::ascii("Option3"),
                                 vtest::hex("00"), vtest::ascii("False"), vtest::hex("00 0A 00")});
  std::u16string name = u"FeatureKeyword", size_name = u"FeatureKeywordSize";
  // Counts the whole block, including the record after the NUL that ends the list, so it is that
  // NUL and not the size that stops the reading before Option3.
  DWORD size = static_cast<DWORD>(block.size());
  // The call takes a pointer to bytes that are not const, hence the cast; the type and size have
  // to be given with it.
  ASSERT_EQ(ERROR_SUCCESS,
            SetPrinterDataW(printer, name.data(), REG_BINARY, const_cast<LPBYTE>(block.data()), size));
  ASSERT_EQ(ERROR_SUCCESS,
            SetPrinterDataW(printer, size_name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&size), sizeof size));
  Settings s(fs, u"x");
  s.load_installed(printer);
  // The record names a known feature with an option it does not have, so it is skipped and the
  // reading goes on to Option2.
  EXPECT_EQ("None", s.option("Option1"));
  EXPECT_EQ("True", s.option("Option2"));
  EXPECT_EQ("True", s.option("Option3"));  // after the end: the default
  // A size larger than the data read is cut to what is there.
  size = 4;
  ASSERT_EQ(ERROR_SUCCESS,
            SetPrinterDataW(printer, size_name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&size), sizeof size));
  // With a size of 4 just the letters Nons are within bounds, which is no whole record. Option2
  // held True from the load before and goes back to False, so loading starts from the defaults and
  // not from what the settings held.
  s.load_installed(printer);
  EXPECT_EQ("False", s.option("Option2"));
}

}  // namespace
