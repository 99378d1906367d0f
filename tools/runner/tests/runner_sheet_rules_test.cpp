// The PostScript runner weighs a job's choices by the printer's document
// sheet, as the UI plug-in builds it: an item the sheet has not for the
// printer, an option it does not list or hides, an item it greys while the
// job's other values hold, and choices whose rules undo each other are
// refused naming the setting and why; what the sheet's rules change with a
// choice comes along, as the sheet tells it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "runner_fixture.h"
#include "vplat/spooler.h"

namespace {

namespace fs = std::filesystem;

// The sample model's capabilities (0x33A70): no banner sheet, no image
// rotation, no mail, no start time.
constexpr DWORD kSampleCapabilities = 0x33A70;

class RunnerSheetRulesTest : public runner_test::RunnerFixture {
 protected:
  void SetUp() override {
    RunnerFixture::SetUp();
    options_.package = VORL_PS_PACKAGE;
    options_.document = dir_ / "two.json";
    std::ofstream(options_.document) << runner_test::kSheetTablePages;
  }

  // The printer: the sample printer, or one of its model that makes no
  // booklets itself (a machine each), with `capabilities` besides the
  // model's own.
  void UsePrinter(bool host_booklet, DWORD capabilities = 0) {
    options_.package = host_booklet ? runner_test::host_booklet_package(dir_) : fs::path(VORL_PS_PACKAGE);
    options_.machine = dir_ / ("machine" + std::to_string(++machines_));
    std::string error;
    const auto package = runner::read_package(options_.package, error);
    ASSERT_TRUE(package) << error;
    ASSERT_TRUE(vplat::open_machine(options_.machine, &error)) << error;
    ASSERT_TRUE(runner::install_package(*package, error)) << error;
    std::u16string name = vplat::from_utf8(package->printer);
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &administer));
    EXPECT_TRUE(pscommon::PrinterDataStore(printer).SetSupportCapability(kSampleCapabilities | capabilities));
    ClosePrinter(printer);
    vplat::close_machine();
  }

  // The application's DEVMODE of the printer with the host's `feature` set
  // to `option` and the plug-in's keywords `plugin` set in its part, as
  // another program than the sheet may make it; `copies` its copies.
  fs::path Devmode(const std::string& feature, const std::string& option,
                   const std::vector<std::pair<const char*, const char*>>& plugin, SHORT copies = 1) {
    const fs::path file =
        runner_test::host_option_devmode(options_, feature, option, dir_ / ("dm" + std::to_string(++machines_)));
    std::string bytes = runner_test::file_bytes(file);
    std::vector<std::uint8_t> dm(bytes.begin(), bytes.end());
    auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
    pub->dmCopies = copies;
    pub->dmFields |= DM_COPIES;
    pscommon::DevmodeValues values(pscommon::FindPrivateDevmode(dm), nullptr, nullptr);
    for (const auto& [keyword, value] : plugin)
      EXPECT_TRUE(values.Set(keyword, pscommon::KeywordValueType::Text, value)) << keyword;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(dm.data()), static_cast<std::streamsize>(dm.size()));
    return file;
  }

  int Print(const std::vector<std::string>& settings, const fs::path& devmode = {}) {
    options_.settings = settings;
    options_.devmode = devmode;
    fs::remove(options_.output);
    const int code = run();
    vplat::close_machine();
    return code;
  }

  int machines_ = 0;
};

// Each choice the sheet does not offer as the job makes it, or cannot make
// beside the job's others, refused naming the sheet's rule; each beside
// what makes the sheet offer it, printed.
TEST_F(RunnerSheetRulesTest, WhatTheSheetDoesNotOfferOrItsRulesUndoIsRefusedNamingTheRule) {
  const std::string not_offered = " is not offered by the driver's sheet ";
  const std::string no_item = ": the driver's sheet has no item of it";
  std::ofstream(dir_ / "pin") << "1234\n";
  const std::string pin = "$StoredJobPassword=@" + (dir_ / "pin").string();
  const struct {
    const char* what;
    bool host_booklet;
    DWORD capabilities;
    std::vector<std::string> settings;
    std::string refused;  // after "vorl-print: setting "; empty when it prints
  } cases[] = {
      // Options the sheet never shows, or hides as the job ends.
      {"RGB correction none", false, 0, {"ORRGBCorrection=None"}, "ORRGBCorrection: None" + not_offered +
       "(it is never shown)"},
      {"RGB correction none, as an expert", false, 0, {"$GraphicsMode=Expert", "ORRGBCorrection=None"},
       "ORRGBCorrection: None" + not_offered + "(it is never shown)"},
      {"cyan balance in black and white", false, 0,
       {"color=mono", "$ColorBalanceAdjustment=true", "$ColorBalanceTarget=Cyan"},
       "$ColorBalanceTarget: Cyan" + not_offered + "(the job prints in black and white)"},
      {"cyan balance in colour", false, 0, {"$ColorBalanceAdjustment=true", "$ColorBalanceTarget=Cyan"}, ""},
      {"the host's booklet beside the printer's own", false, 0, {"%PagePerSheet=Booklet"},
       "%PagePerSheet: Booklet" + not_offered + "(the printer makes booklets itself)"},
      {"the host's booklet without the duplex unit", true, 0, {"Option3=False", "%PagePerSheet=Booklet"},
       "%PagePerSheet: Booklet" + not_offered + "(the printer's duplex unit is not installed)"},
      {"the host's booklet", true, 0, {"%PagePerSheet=Booklet"}, ""},
      // Items the sheet has not, or not for this printer.
      {"Ctrl-D", false, 0, {"%CtrlDAfter=True"}, "%CtrlDAfter" + no_item},
      {"Ctrl-D, as the job has it", false, 0, {"%CtrlDAfter=False"}, "%CtrlDAfter" + no_item},
      {"landscape turned the other way", false, 0, {"%Orientation=RotatedLandscape"},
       "%Orientation: must be one of Portrait, Landscape, as the driver's sheet offers them"},
      {"a banner sheet", false, 0, {"$BannerSheet=PrintStartPage"}, "$BannerSheet" + no_item + " for this printer"},
      {"a banner sheet, offered", false, pscommon::kCapabilityBannerSheet, {"$BannerSheet=PrintStartPage"}, ""},
      {"image rotation", false, 0, {"$ImageRotation=None"}, "$ImageRotation" + no_item + " for this printer"},
      {"mail", false, 0, {"$MailNotify=True"}, "$MailNotify" + no_item + " for this printer"},
      {"mail, offered", false, pscommon::kCapabilityMailNotify, {"$MailNotify=True"}, ""},
      {"a start time", false, 0, {"$StartPrintTime=1798"}, "$StartPrintTime" + no_item + " for this printer"},
      {"a saddle margin without the printer's booklet", true, 0, {"$SaddleMargin=true"},
       "$SaddleMargin" + no_item + " for this printer"},
      // A value beyond the item's range.
      {"a binding margin of 60 mm", false, 0, {"$BindMarginLocation=LeftLef", "$BindMarginFrontWidth=60"},
       "$BindMarginFrontWidth: must be a number from 0 to 50, as the driver's sheet takes it"},
      // Items the sheet greys or hides while the job's values hold.
      {"a binding margin without a binding", false, 0, {"$BindMarginFrontWidth=10"},
       "$BindMarginFrontWidth: the driver's sheet greys it while $BindMarginLocation None"},
      {"a binding margin with a binding", false, 0, {"$BindMarginFrontWidth=10", "$BindMarginLocation=LeftLef"}, ""},
      {"basic RGB correction in the general mode", false, 0, {"ORRGBBCorrection=Saturation"},
       "ORRGBBCorrection: the driver's sheet hides it while $GraphicsMode General"},
      {"basic RGB correction as an expert", false, 0, {"ORRGBBCorrection=Saturation", "$GraphicsMode=Expert"}, ""},
      {"a CMYK target without simulation", false, 0, {"ORCMYKCorrectionTarget=SWOP"},
       "ORCMYKCorrectionTarget: the driver's sheet greys it while ORCMYKCorrectionSTD None"},
      {"a CMYK target with simulation", false, 0, {"ORCMYKCorrectionTarget=SWOP", "ORCMYKCorrectionSTD=SWOP"}, ""},
      {"frames of one page a sheet", false, 0, {"$DisableFrameNup=false"},
       "$DisableFrameNup: the driver's sheet greys it while %PagePerSheet 1"},
      {"frames of two pages a sheet", false, 0, {"$DisableFrameNup=false", "%PagePerSheet=2"}, ""},
      // A stored job where the printer has no storage device, and copies
      // collated where it neither keeps the job nor spools it as a metafile.
      {"a secure job without a hard disk", false, 0, {"$JobType=Secure", "$StoredJobUserId=ann", pin},
       "$JobType: Secure cannot stand with Option2 False (the printer has no storage device to hold it)"},
      {"a secure job with a hard disk", false, 0, {"$JobType=Secure", "$StoredJobUserId=ann", pin, "Option2=True"},
       ""},
      {"collated copies spooled raw", false, 0, {"copies=2", "collate=true", "%MetafileSpooling=False"},
       "collate: true cannot stand with %MetafileSpooling False (the driver's sheet collates only a job the printer "
       "keeps on its storage device or one spooled as a metafile)"},
      {"collated copies spooled raw, kept on the disk", false, 0,
       {"copies=2", "collate=true", "%MetafileSpooling=False", "Option2=True"}, ""},
      // Choices the sheet's rules undo whatever their order.
      {"expert graphics in black and white", false, 0, {"$GraphicsMode=Expert", "color=mono"},
       "$GraphicsMode: the driver's sheet greys it while color mono"},
      {"a booklet printed from a metafile", true, 0, {"%PagePerSheet=Booklet", "%MetafileSpooling=False"},
       "%PagePerSheet: Booklet cannot stand with %MetafileSpooling False (the driver's sheet sets "
       "%MetafileSpooling True with it)"},
      {"general graphics with a cyan balance", false, 0,
       {"$ColorBalanceAdjustment=true", "$GraphicsMode=General", "$ColorBalanceTarget=Cyan"},
       "$GraphicsMode: General cannot stand with $ColorBalanceTarget Cyan (the driver's sheet keeps them in one "
       "place)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UsePrinter(c.host_booklet, c.capabilities);
    if (HasFatalFailure()) return;
    const int code = Print(c.settings);
    if (c.refused.empty()) {
      EXPECT_EQ(0, code) << err_.str();
      continue;
    }
    EXPECT_EQ(2, code);
    EXPECT_EQ("vorl-print: setting " + c.refused + "\n", err_.str());
    EXPECT_FALSE(fs::exists(options_.output));
  }
}

// What the sheet's rules change with a choice comes along, and the runner
// says what the sheet would tell: an expert's RGB correction is never none,
// copies spooled raw are not collated, a booklet turns the frames of its
// pages on and its duplex to the long edge, one copy makes a proof a normal
// job; a DEVMODE another program made
// with such values prints them as they are where the job makes no choice
// that changes them.
TEST_F(RunnerSheetRulesTest, WhatTheSheetsRulesChangeWithAChoiceComesAlong) {
  UsePrinter(false);
  const fs::path none = Devmode("ORRGBCorrection", "None", {});
  ASSERT_EQ(0, Print({}, none)) << err_.str();
  EXPECT_NE(std::string::npos, output().find("<</ORRGBCorrection (None)>> setpagedevice"));
  ASSERT_EQ(0, Print({"$GraphicsMode=Expert"}, none)) << err_.str();
  EXPECT_NE(std::string::npos, output().find("<</ORRGBCorrection (Perceptual)>> setpagedevice"));
  EXPECT_EQ("", err_.str().substr(0, err_.str().find("vorl-print: printed")));

  // Copies spooled raw are not collated, as the sheet clears its box.
  ASSERT_EQ(0, Print({"copies=2", "%MetafileSpooling=False"})) << err_.str();
  EXPECT_NE(std::string::npos, output().find("%%BeginFeature: *Collate False\n"));

  // A proof of two copies held for ann; one copy asked for.
  const fs::path proof = Devmode("Option2", "True", {{"$JobType", "Proof"}}, 2);
  ASSERT_EQ(0, Print({"$StoredJobUserId=ann", "Option2=True"}, proof)) << err_.str();
  EXPECT_NE(std::string::npos, output().find("@PJL SET HOLD=PROOF"));
  ASSERT_EQ(0, Print({"copies=1"}, proof)) << err_.str();
  EXPECT_EQ(std::string::npos, output().find("@PJL SET HOLD"));
  EXPECT_EQ(0u, err_.str().find("vorl-print: warning: the driver's sheet sets $JobType Normal with copies 1 "
                                "(L\u2019impression d\u2019\u00e9preuves n\u2019est pas disponible lorsque le "
                                "nombre de copies s\u00e9lectionn\u00e9 est \u00e9quivalent \u00e0 une copie."))
      << err_.str();

  // The host's booklet, as the sheet makes it from one page a sheet without
  // frames (the plug-in's feature turns them off); and as a DEVMODE brings
  // it without them.
  UsePrinter(true);
  const std::string no_frames = "%%BeginNonPPDFeature: OEMPluginFrameNup False";
  const fs::path brought = Devmode("%PagePerSheet", "Booklet", {{"$DisableFrameNup", "True"}});
  const fs::path plain = Devmode("%PagePerSheet", "1", {{"$DisableFrameNup", "True"}});
  ASSERT_EQ(0, Print({}, plain)) << err_.str();
  EXPECT_NE(std::string::npos, output().find(no_frames));
  ASSERT_EQ(0, Print({}, brought)) << err_.str();
  EXPECT_NE(std::string::npos, output().find(no_frames));
  ASSERT_EQ(0, Print({"%PagePerSheet=Booklet"}, plain)) << err_.str();
  EXPECT_EQ("vorl-print: warning: the driver's sheet sets Duplex DuplexNoTumble with %PagePerSheet Booklet\n",
            err_.str().substr(0, err_.str().find("vorl-print: printed")));
  EXPECT_EQ(std::string::npos, output().find(no_frames));
}

}  // namespace
