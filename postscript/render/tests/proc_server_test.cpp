// The procedure server over a plug-in whose host answers from the test: the
// PostScript it adds at each injection point for a few choices of the job,
// written out here, and how it counts pages and sheets.
#include <gtest/gtest.h>

#include <fstream>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "functions/plugin_functions.h"
#include "plugin/oem_pdev.h"
#include "fake_core.h"
#include "ps_fixture.h"
#include "recording_system.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "vplat/machine.h"
#include "vplat/pshost/plugin_ids.h"

namespace tamsrend {
namespace {

using pscommon::KeywordValueType;

// Drives the procedure server through a document's injection points and compares the PostScript it
// adds with text written out here. The fixture builds a neutral job, and each test changes it
// through the private devmode, the fake host's answers, the printer's data or the configuration
// file. Print then starts a fresh server, calls the points in order and returns what was written
// at each, leaving out the points where nothing was. Choices must therefore be in place before
// Print is called. Page and sheet counts are gathered on the way for the test of sheet sharing.
const std::string kBegin = "%-OEMPluginInsertBegin\r\n";
const std::string kEnd = "%-OEMPluginInsertEnd\r\n";

// One page of a document: its paper, orientation and tray.
struct Page {
  // Members left out of a braced list keep these defaults: Page{DMPAPER_A5} changes the paper and
  // stays portrait from Tray1.
  short paper = DMPAPER_A4;
  short orientation = DMORIENT_PORTRAIT;
  const char* slot = "Tray1";
};

// The device object and the recording system hold raw pointers to the other members. The server
// lives only inside Print, so it never outlasts them.
class ProcServerTest : public pstest::PsPrinterTest {
 protected:
  void SetUp() override {
    PsPrinterTest::SetUp();
    devmode_.dmSize = sizeof devmode_;
    devmode_.dmPaperSize = DMPAPER_A4;
    devmode_.dmOrientation = DMORIENT_PORTRAIT;
    // Sized once, before its address is taken: devobj_.pOEMDM points into this buffer, and a later
    // resize could leave it dangling.
    part_.resize(pscommon::kPrivateDevmodeSize);
    ASSERT_TRUE(pscommon::InitPrivateDevmode(part_));
    devobj_.hPrinter = printer_;
    devobj_.pPublicDM = &devmode_;
    devobj_.pOEMDM = part_.data();
    devobj_.pdevOEM = &pdev_;
    // Left, top, right and bottom in micrometres, four different values so that a mixed-up edge
    // shows in the text. At 25400 micrometres to 72 points, 25400 gives 72.00000 and 12700 gives
    // 36.00000.
    pdev_.imageable = RECTL{2117, 4233, 25400, 12700};
    system_.printer = printer_;
    system_.devmode = &devmode_;
    system_.job = &job_;
    system_.pdev = &devobj_;
    system_.core = &core_;
    // No choice of the job's: not even the frames' default.
    ASSERT_TRUE(Values().SetFlag("$DisableFrameNup", false));
    Features({{"%PagePerSheet", "1"}, {"%Mirroring", "False"}, {"%Orientation", "Portrait"},
              {"%OutputFormat", "Speed"}, {"InputSlot", "Tray1"}});
  }

  // Replaces only the answers named and keeps the rest from SetUp. It cannot take an answer away;
  // that needs an erase on core_.options.
  void Features(const std::map<std::string, std::string>& options) {
    for (const auto& [feature, option] : options) core_.options[feature] = option;
  }
  // Each call wraps the same part_, so a value set through the temporary stays for every later
  // Print of the test.
  pscommon::DevmodeValues Values() { return pscommon::DevmodeValues(part_, nullptr, nullptr); }
  // Binary mode keeps the line ends exactly as the text gives them, and the temporary stream
  // closes the file before this returns.
  static void WriteConfig(const std::string& text) {
    std::ofstream(*vplat::map_path(DriverPath(u"tamsfr.cfg")), std::ios::binary) << text;
  }

  // What the server adds at each injection point of a document of `pages`,
  // as the host calls it, by point ("101/2": the second page's).
  std::map<std::string, std::string> Print(const std::vector<Page>& pages) {
    // A new server for each call, so that a test may print in a loop and page counting starts
    // afresh each time.
    PSProcServer server;
    EXPECT_EQ(server.Initialize(&system_), S_OK);
    std::map<std::string, std::string> added;
    // The stream is emptied before each point, so text is credited to the point that wrote it. A
    // silent point gets no key, which lets tests check by count() that not even markers were
    // written.
    auto inject = [&](DWORD index, const std::string& key) {
      system_.stream.clear();
      EXPECT_EQ(server.OnInject(index), S_OK);
      if (!system_.stream.empty()) added[key] = system_.stream;
    };
    for (const DWORD index : {1, 6, 12, 13, 14, 15, 16, 17}) inject(index, std::to_string(index));
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // The server reaches devmode_ and core_ through pointers, so the page's paper, orientation
      // and tray must be set before its setup points are called. The last page's values stay in
      // place after Print.
      devmode_.dmPaperSize = pages[i].paper;
      devmode_.dmOrientation = pages[i].orientation;
      core_.options["InputSlot"] = pages[i].slot;
      inject(PSINJECT_BEGINPAGESETUP, "101/" + std::to_string(i + 1));
      inject(PSINJECT_ENDPAGESETUP, "102/" + std::to_string(i + 1));
      // Taken after both setup points of the page. Unlike the server, this list is not reset
      // between Print calls, so a test that reads it by page number should print once.
      counts_.push_back(server.Counts());
    }
    for (const DWORD index : {18, 20}) inject(index, std::to_string(index));
    return added;
  }

  // The arguments appear twice, in the comment line and in front of the call. No blank is needed
  // before /Custom because a slash starts a new PostScript token: "0/Custom/ProcSet
  // findresource/setpaperorientation get exec" pushes 0 and then looks the procedure up.
  static std::string CallText(const std::string& name, const std::string& arguments, const std::string& call) {
    return "featurebegin{\r\n%%BeginNonPPDFeature: OEMPlugin" + name + " " + arguments + "\r\n" + arguments +
           "/Custom/ProcSet findresource/" + call + " get exec\r\n%%EndNonPPDFeature\r\n}featurecleanup\r\n";
  }
  // The tests expect 0 for a one-up portrait sheet, and 1 for a one-up landscape page or for
  // portrait pages printed two-up.
  static std::string Orientation(int turned) {
    const std::string n = std::to_string(turned);
    return kBegin + CallText("PaperOrientation", n, "setpaperorientation") + kEnd;
  }

  DEVMODEW devmode_{};
  std::vector<std::uint8_t> part_;
  DEVOBJ devobj_{};
  OemPdev pdev_{};
  FakeCore core_;
  pscommon::JobInfo job_;
  RecordingSystem system_;
  std::vector<PSProcServer::PageCounts> counts_;
};

// Opens a dictionary in userdict, defines the procedure in it and closes it again. OrgY is popped
// first, so callers push X and then Y. The procedure multiplies mysetup by a half turn, puts the
// origin into the matrix's last two elements, cancels the current mysetup with its inverse and
// applies the new matrix instead.
const std::string kRotationProcSet =
    "userdict /OEMPluginDict 100 dict dup begin put\r\n"
    "%%BeginResource: procset OEMVerticalRotation 1.0 0\r\n"
    "/VerticalRotation{2 dict begin/OrgY exch def/OrgX exch def mysetup 180 matrix\r\n"
    "rotate matrix concatmatrix dup 4 OrgX put dup 5 OrgY put mysetup matrix\r\n"
    "invertmatrix concat concat end}bind def\r\n"
    "%%EndResource\r\n"
    "end\r\n";

TEST_F(ProcServerTest, WithNothingChosenOnlyTheSheetsOrientationIsAdded) {
  const auto added = Print({Page{}, Page{DMPAPER_A4, DMORIENT_LANDSCAPE}});
  // Every other point is left without even its markers.
  EXPECT_EQ(added, (std::map<std::string, std::string>{{"101/1", Orientation(0)}, {"101/2", Orientation(1)}}));
}

// The setup choices of a job: a custom size, no N-up frames, binding and
// saddle margins, and the RGB correction of the general graphics mode.
void ChooseEverySetupChoice(pscommon::DevmodeValues values, FakeCore& core) {
  const DWORD width = 595;
  const DWORD height = 842;
  // Margins are set in thousandths of the unit that is sent: 5000 comes out as 5.000 and 12345 as
  // 12.345. The back margin of 0 is still sent, as 0.000.
  const DWORD front = 5000;
  const DWORD back = 0;
  const DWORD saddle = 12345;
  // A failing ASSERT leaves this helper only, and the calling test runs on with the job partly
  // set.
  ASSERT_TRUE(values.SetFlag("$IntUserSize", true));
  ASSERT_TRUE(values.Set("$IntUserPtWidth", KeywordValueType::Dword, &width));
  ASSERT_TRUE(values.Set("$IntUserPtHeight", KeywordValueType::Dword, &height));
  ASSERT_TRUE(values.SetFlag("$DisableFrameNup", true));
  ASSERT_TRUE(values.Set("$BindMarginLocation", KeywordValueType::Text, "LeftSef"));
  ASSERT_TRUE(values.Set("$BindMarginFrontWidth", KeywordValueType::Dword, &front));
  ASSERT_TRUE(values.Set("$BindMarginBackWidth", KeywordValueType::Dword, &back));
  ASSERT_TRUE(values.SetFlag("$SaddleMargin", true));
  ASSERT_TRUE(values.Set("$SaddleMarginWidth", KeywordValueType::Dword, &saddle));
  ASSERT_TRUE(values.Set("$GraphicsMode", KeywordValueType::Text, "General"));
  core.options["KVRGBCorrection"] = "On";
  core.options["KVRGBCCorrection"] = "Vivid";
  // The fake host finds an option's PostScript under the feature and option names joined by a
  // blank.
  core.invocations["KVRGBCCorrection Vivid"] = "<</RGBCorrection 2>> setpagedevice";
}

// `where` leaves the dictionary and true when framenup is defined, so the dictionary is popped and
// `store` changes the value where it stands. If the name is unknown, nothing happens.
const std::string kFrameNupOff =
    "featurebegin{\r\n%%BeginNonPPDFeature: OEMPluginFrameNup False\r\n"
    "/framenup where {pop /framenup false store} if\r\n%%EndNonPPDFeature\r\n}featurecleanup\r\n";

TEST_F(ProcServerTest, TheSetupChoicesComeInOneInsertInTheirOrder) {
  ChooseEverySetupChoice(Values(), core_);
  const auto added = Print({Page{}});
  // One pair of markers encloses all five pieces: custom size, frames, binding shift, saddle
  // shift, colour correction. LeftSef with 5000 and 0 becomes "3 5.000 4 0.000": side 3 on the
  // front, side 4 on the back.
  EXPECT_EQ(added.at("17"),
            kBegin +
                "featurebegin{\r\n%%BeginNonPPDFeature: OEMPluginIntManualSize Custom\r\n"
                "/Custom /ProcSet findresource dup /setinsertsheet known {\r\n"
                "    /setinsertsheet get 2 dict dup\r\n"
                "    /ManualPageSize [595 842] put\r\n"
                "    dup /ManualDirection 0 put\r\n"
                "    exch exec pop\r\n"
                "}{pop} ifelse\r\n%%EndNonPPDFeature\r\n}featurecleanup\r\n" +
                kFrameNupOff + CallText("ImageShift", "3 5.000 4 0.000", "setimageshift") +
                CallText("SignatureImageShift", "12.345", "setsignatureimageshift") +
                "featurebegin{\r\n%%BeginFeature: *KVRGBCCorrection Vivid\r\n"
                "<</RGBCorrection 2>> setpagedevice\r\n%%EndFeature\r\n}featurecleanup\r\n" +
                kEnd);
  EXPECT_EQ(added.count("16"), 0u);
}

// An EPS file is a picture that other documents place on their pages: of
// every choice that sets up the printer or turns its pages and sheets for
// its engine, none reaches it; its N-up frames, part of its picture, do.
TEST_F(ProcServerTest, AnEpsFileGetsWhatBelongsToItsPictureAlone) {
  ChooseEverySetupChoice(Values(), core_);
  ASSERT_TRUE(Values().Set("$ImageRotation", KeywordValueType::Text, "All"));
  ASSERT_TRUE(Values().SetFlag("$ColorBalanceAdjustment", true));
  ASSERT_TRUE(pscommon::PrinterDataStore(printer_).SetSupportCapability(pscommon::kCapabilityNewSheetRotation));
  // These replace the fixture's Speed and one-up answers. Two-up on a printer that turns new
  // sheets, together with a landscape third page, would otherwise bring text at the page setup
  // points; comparing the whole map shows that none appears.
  Features({{"%OutputFormat", "EPS"}, {"%PagePerSheet", "2"}});
  const auto added = Print({Page{}, Page{}, Page{DMPAPER_A4, DMORIENT_LANDSCAPE}});
  EXPECT_EQ(added, (std::map<std::string, std::string>{{"17", kBegin + kFrameNupOff + kEnd}}));
}

TEST_F(ProcServerTest, TheBindingEdgeGivesTheSidesOfTheShift) {
  // Two different widths make a swap of front and back visible, and 999 checks that the leading
  // zero is kept in 0.999.
  const DWORD front = 2500;
  const DWORD back = 999;
  auto values = Values();
  ASSERT_TRUE(values.Set("$BindMarginFrontWidth", KeywordValueType::Dword, &front));
  ASSERT_TRUE(values.Set("$BindMarginBackWidth", KeywordValueType::Dword, &back));
  // Top, bottom, left and right are sides 1 to 4. The front shift names the binding edge and the
  // back shift the opposite one, so BottomLef gives "2 2.500 1 0.999". Whether the name ends in
  // Sef or Lef makes no difference.
  const std::pair<const char*, const char*> cases[] = {
      {"TopSef", "1 2.500 2 0.999"},    {"TopLef", "1 2.500 2 0.999"},   {"BottomSef", "2 2.500 1 0.999"},
      {"BottomLef", "2 2.500 1 0.999"}, {"LeftLef", "3 2.500 4 0.999"},  {"RightSef", "4 2.500 3 0.999"},
      {"RightLef", "4 2.500 3 0.999"},
  };
  for (const auto& [location, arguments] : cases) {
    SCOPED_TRACE(location);
    ASSERT_TRUE(values.Set("$BindMarginLocation", KeywordValueType::Text, location));
    EXPECT_EQ(Print({Page{}}).at("17"), kBegin + CallText("ImageShift", arguments, "setimageshift") + kEnd);
  }
  // Both widths are still set, so it is the location alone that stops the shift.
  ASSERT_TRUE(values.Set("$BindMarginLocation", KeywordValueType::Text, "None"));
  EXPECT_EQ(Print({Page{}}).count("17"), 0u);
}

TEST_F(ProcServerTest, ARotatedJobDefinesTheProcedureOnceAndTurnsTheChosenPages) {
  ASSERT_TRUE(Values().Set("$ImageRotation", KeywordValueType::Text, "PortOnly"));
  const auto added = Print({Page{}, Page{DMPAPER_A4, DMORIENT_LANDSCAPE}});
  EXPECT_EQ(added.at("15"), kBegin + kRotationProcSet + kEnd);
  // An unmirrored portrait page turns about its right and top edges: 25400 micrometres are
  // 72.00000 points, 4233 are 11.99905.
  EXPECT_EQ(added.at("102/1"), kBegin + "72.00000 11.99905 OEMPluginDict /VerticalRotation get exec\r\n" + kEnd);
  // The landscape page is not turned: no markers either.
  EXPECT_EQ(added.count("102/2"), 0u);
  // The header, written before the prolog, declares the set it defines.
  EXPECT_EQ(added.at("6"), "%%+ procset OEMVerticalRotation 1.0 0\r\n");
}

TEST_F(ProcServerTest, AJobWithoutRotationDeclaresNoProcedureSet) {
  for (const char* rotation : {"None", "All"}) {
    SCOPED_TRACE(rotation);
    ASSERT_TRUE(Values().Set("$ImageRotation", KeywordValueType::Text, rotation));
    const auto added = Print({Page{}});
    // Compares presence only: the header's declaration must appear exactly when the definition in
    // the prolog does, whichever way the rotation is set.
    EXPECT_EQ(added.count("6"), added.count("15"));
  }
}

TEST_F(ProcServerTest, TheRotationOriginFollowsMirroringAndOrientation) {
  // Edges of 2117 and 4233 micrometres are 6.00094 and 11.99905 points.
  ASSERT_TRUE(Values().Set("$ImageRotation", KeywordValueType::Text, "All"));
  // X is the left edge (6.00094) when mirrored and the right edge (72.00000) when not, and
  // RotatedLandscape swaps the two. Y is the bottom edge (36.00000) for Landscape and the top edge
  // (11.99905) for the other orientations.
  const struct {
    const char* mirroring;
    const char* orientation;
    const char* origin;
  } cases[] = {
      {"True", "Portrait", "6.00094 11.99905"},          {"True", "Landscape", "6.00094 36.00000"},
      {"True", "RotatedLandscape", "72.00000 11.99905"}, {"False", "Portrait", "72.00000 11.99905"},
      {"False", "Landscape", "72.00000 36.00000"},       {"False", "RotatedLandscape", "6.00094 11.99905"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mirroring) + " " + c.orientation);
    Features({{"%Mirroring", c.mirroring}, {"%Orientation", c.orientation}});
    // The page itself stays portrait in the devmode for every case, so the origin follows the
    // host's %Orientation answer.
    EXPECT_EQ(Print({Page{}}).at("102/1"),
              kBegin + c.origin + " OEMPluginDict /VerticalRotation get exec\r\n" + kEnd);
  }
  // Without the host's answer there is no origin to turn about.
  core_.options.erase("%Mirroring");
  EXPECT_EQ(Print({Page{}}).count("102/1"), 0u);
}

TEST_F(ProcServerTest, PagesShareASheetUntilItIsFullOrTheirPaperOrTrayChanges) {
  Features({{"%PagePerSheet", "2"}});
  // A printer that turns new sheets, printing two-up portrait.
  ASSERT_TRUE(pscommon::PrinterDataStore(printer_).SetSupportCapability(pscommon::kCapabilityNewSheetRotation));
  // Pages 1 and 2 fill the first sheet and page 3 opens the second. Page 4 comes from another tray
  // and starts a third sheet although the second has room; page 5 changes both paper and tray and
  // starts a fourth.
  const auto added = Print({Page{}, Page{}, Page{}, Page{DMPAPER_A4, DMORIENT_PORTRAIT, "Tray2"}, Page{DMPAPER_A5}});
  // Each entry is the logical page, the sheet and the position on that sheet, which goes back to 1
  // whenever a new sheet starts.
  const std::vector<std::array<int, 3>> expected = {{1, 1, 1}, {2, 1, 2}, {3, 2, 1}, {4, 3, 1}, {5, 4, 1}};
  ASSERT_EQ(counts_.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    EXPECT_EQ((std::array<int, 3>{counts_[i].logical, counts_[i].sheets, counts_[i].position}), expected[i]);
  }
  // After the half turn the page lies at negative coordinates. The roll sequence adds the clip
  // box's opposite corners and moves the origin by the sums: a box from -595 -842 to 0 0 gives a
  // translation of -595 -842, the page's other corner. The page is then started again and mysetup
  // reapplied.
  const std::string turn =
      kBegin +
      "grestore\r\ngrestore\r\n180 rotate\r\nclippath pathbbox exch 4 -1 roll add 3 1 roll add translate\r\n"
      "startpage\r\ngsave mysetup concat colspRefresh\r\n" +
      kEnd;
  // Page 2 has no entry at all, since it joins a sheet that is already oriented and turned.
  EXPECT_EQ(added, (std::map<std::string, std::string>{{"101/1", Orientation(1)},
                                                       {"102/1", turn},
                                                       {"101/3", Orientation(1)},
                                                       {"102/3", turn},
                                                       {"101/4", Orientation(1)},
                                                       {"102/4", turn},
                                                       {"101/5", Orientation(1)},
                                                       {"102/5", turn}}));
}

TEST_F(ProcServerTest, APortabilitySheetIsTurnedWithItsPageSaveTakenOffTheStack) {
  Features({{"%PagePerSheet", "2"}, {"%OutputFormat", "Portability"}});
  ASSERT_TRUE(pscommon::PrinterDataStore(printer_).SetSupportCapability(pscommon::kCapabilityNewSheetRotation));
  const auto added = Print({Page{}, Page{}, Page{}});
  // Differs from the plain turn by the save object kept in userdict. It is restored before the two
  // grestores, and as a restore uses it up, a new one is saved under the same name once the page
  // has been started again.
  const std::string turn =
      kBegin +
      "userdict /pagesave get restore\r\ngrestore\r\ngrestore\r\n180 rotate\r\n"
      "clippath pathbbox exch 4 -1 roll add 3 1 roll add translate\r\n"
      "startpage\r\ngsave userdict begin /pagesave save def end mysetup concat colspRefresh\r\n" +
      kEnd;
  EXPECT_EQ(added.at("102/1"), turn);
  EXPECT_EQ(added.count("102/2"), 0u);
  EXPECT_EQ(added.at("102/3"), turn);
}

TEST_F(ProcServerTest, ColourBalanceSendsTheDensitiesTheJobHas) {
  ASSERT_TRUE(Values().SetFlag("$ColorBalanceAdjustment", true));
  // The densities come from the administrator's configuration; one is
  // missing and goes unsent rather than made up.
  std::string config = "[DEFAULT]\r\n";
  // Rises only when a line is written, so the gap at YellowMiddle uses no number: Cyan gets -3 to
  // -1, Magenta 0 to 2, Yellow 3 and 4, and Black 5 to 7.
  int density = -3;
  for (const char* colour : {"Cyan", "Magenta", "Yellow", "Black"})
    for (const char* level : {"High", "Middle", "Low"})
      if (std::string(colour) + level != "YellowMiddle")
        config += std::string("$ColorDensity_") + colour + level + "=" + std::to_string(density++) + "\r\n";
  WriteConfig(config);
  const std::string added = Print({Page{}}).at("16");
  EXPECT_TRUE(added.starts_with(kBegin + CallText("ColorDensity", "/Cyan/High -3", "setcolorbalance") +
                                CallText("ColorDensity", "/Cyan/Middle -2", "setcolorbalance")))
      << added;
  EXPECT_TRUE(added.ends_with(CallText("ColorDensity", "/Black/Low 7", "setcolorbalance") + kEnd)) << added;
  // Ending the search text in /Custom ties the match to the call itself and not to the comment
  // line above it, and makes sure the number ends there.
  EXPECT_NE(added.find("/Yellow/High 3/Custom"), std::string::npos);
  EXPECT_EQ(added.find("/Yellow/Middle"), std::string::npos);
  EXPECT_NE(added.find("/Yellow/Low 4/Custom"), std::string::npos);
}

}  // namespace
}  // namespace tamsrend
