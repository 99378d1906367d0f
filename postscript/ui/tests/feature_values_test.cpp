// The feature model's values by keyword over a host helper of the test's
// own that keeps its features' options: where each value is written,
// snapshots and commits, defaults, mixed-size stapling and the stored-job
// PIN.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "features/feature_model.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "model_fixture.h"
#include "ui_fixture.h"
#include "vplat/com/object.h"
#include "vplat/devmode.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/pshost/plugin_ids.h"

using namespace tamsui_test;

namespace {

// Drives the feature model through its keyword calls and then looks at the places behind it: the
// fake host's features, the public DEVMODE fields, the private part and the printer data. The
// first tests mostly set single values with ApplyOption; those on ModelRulesTest also use
// SelectOption, which brings in the rules between features and their message boxes. Where a test
// changes the host, the printer's capabilities or the configuration file, it calls Make afterwards
// so that a new model meets the change.
class FeatureValuesTest : public FeatureModelTest {};

// The keywords of the items, in item order.
std::vector<std::string> Keywords(tamsui::FeatureModel& model) {
  std::vector<std::string> out;
  POPTITEM items = model.FindItem(nullptr);
  // With no item array the result is empty.
  for (WORD i = 0; items && i < model.GetItemCount(); ++i) {
    const auto* ref = reinterpret_cast<const tamsui::KeywordRef*>(items[i].UserData);
    // The size is checked before the record is used, so an item that was never filled is reported
    // as such and its UserData is not followed.
    out.push_back(items[i].cbSize != sizeof(OPTITEM) ? "(unfilled)" : ref ? ref->keyword : "(no record)");
  }
  return out;
}

TEST_F(FeatureValuesTest, TheNicknameIsReadWithinTheSizeTheHostAnnounced) {
  EXPECT_EQ(std::u16string(u"Test Printer"), model_->GetNickName());
  // The flag is raised before Make, so the new model's own reading of the nickname meets the
  // runaway answer.
  host_->runaway_nickname = true;
  Make();
  const WCHAR* nickname = model_->GetNickName();
  ASSERT_NE(nullptr, nickname);
  // 13 characters announced with the terminator: at most 13 are read.
  EXPECT_EQ(std::u16string(13, u'N'), nickname);
}

TEST_F(FeatureValuesTest, EveryItemCountedIsFilledAndDefaultButtonHasThree) {
  const auto keywords = Keywords(*model_);
  EXPECT_EQ(keywords.end(), std::find(keywords.begin(), keywords.end(), "(unfilled)"));
  EXPECT_EQ(3, std::count(keywords.begin(), keywords.end(), "!DefaultButton"));
  // A keyword shared by several items finds the first of them. FindItem(nullptr) is the start of
  // the array, so adding the index of the first match must give the same pointer.
  EXPECT_EQ(model_->FindItem("!DefaultButton"), model_->FindItem(nullptr) + (std::find(keywords.begin(), keywords.end(), "!DefaultButton") - keywords.begin()));
  // The installable option and the document flags have no item.
  for (const char* none : {"KVOutputOptions", "$MixSizedStapleDocument", "$MixSizedPunchDocument"})
    EXPECT_EQ(nullptr, model_->FindItem(none)) << none;
  EXPECT_NE(nullptr, model_->FindItem("#Color"));
}

TEST_F(FeatureValuesTest, AMonochromePrinterHasNoColourItems) {
  // Colour is switched off before Make, because the set of items is checked on a model built for a
  // monochrome host.
  host_->color = FALSE;
  Make();
  const auto keywords = Keywords(*model_);
  // Leaving items out must not leave gaps in the array, which would show here as unfilled entries.
  EXPECT_EQ(keywords.end(), std::find(keywords.begin(), keywords.end(), "(unfilled)"));
  for (const char* colour : {"#Color", "#ICMMethod", "#ICMIntent", "$GraphicsMode", "!ColorBalance",
                             "$ColorDensity_CyanHigh"})
    EXPECT_EQ(nullptr, model_->FindItem(colour)) << colour;
}

TEST_F(FeatureValuesTest, EachKeywordIsWrittenWhereItsPrefixSays) {
  ASSERT_TRUE(model_->ApplyOption("KVHalftone", "Fine"));
  ASSERT_TRUE(model_->ApplyOption("%Orientation", "Landscape"));
  ASSERT_TRUE(model_->SetNumericSelection("#Copies", 5));
  ASSERT_TRUE(model_->ApplyOption("$ImageRotation", "LandOnly"));
  ASSERT_TRUE(model_->SetTextSelection("$DocumentName", u"Plan"));
  // The prefixes lead to different places: "KV" and "%" keywords land in the host's features, "#"
  // in the public DEVMODE and "$" in the private part.
  EXPECT_EQ("Fine", host_->features["KVHalftone"].current);
  EXPECT_EQ("Landscape", host_->features["%Orientation"].current);
  EXPECT_EQ(5, public_.dmCopies);
  EXPECT_EQ("LandOnly", Private("$ImageRotation"));
  WCHAR name[32] = {};
  ASSERT_TRUE(model_->GetTextValue("$DocumentName", name, 32));
  EXPECT_EQ(std::u16string(u"Plan"), std::u16string(name));
  // The item shows it changed once.
  EXPECT_EQ(OPTIF_CHANGED | OPTIF_CHANGEONCE, model_->FindItem("KVHalftone")->Flags & (OPTIF_CHANGED | OPTIF_CHANGEONCE));
  // What is not an option of the item is refused and changes nothing.
  EXPECT_FALSE(model_->ApplyOption("KVHalftone", "Coarse"));
  // Refusal covers both an option unknown to a known feature and a feature that does not exist.
  EXPECT_FALSE(model_->ApplyOption("KVNoSuchFeature", "On"));
  EXPECT_EQ("Fine", host_->features["KVHalftone"].current);
}

TEST_F(FeatureValuesTest, PublicFieldsMapBetweenIndexesAndTheirValues) {
  ASSERT_TRUE(model_->ApplyOption("#ICMIntent", "Contrast"));
  EXPECT_EQ(static_cast<DWORD>(DMICM_CONTRAST), public_.dmICMIntent);
  // The item holds a position and the DEVMODE a constant, and the two differ: "Contrast" is at
  // index 1, while DMICM_CONTRAST is 2.
  EXPECT_EQ(1, model_->FindItem("#ICMIntent")->Sel);
  ASSERT_TRUE(model_->ApplyOption("#TTOption", "SubDev"));
  EXPECT_EQ(DMTT_SUBDEV, public_.dmTTOption);
  ASSERT_TRUE(model_->ApplyOption("#Color", "Mono"));
  EXPECT_EQ(DMCOLOR_MONOCHROME, public_.dmColor);
  // A TrueType option the table does not name reads as the first option.
  public_.dmTTOption = 1;
  // The field was changed behind the model's back, so a new model is made to read it.
  Make();
  EXPECT_EQ(0, model_->FindItem("#TTOption")->Sel);
}

TEST_F(FeatureValuesTest, ASnapshotRestoredPutsEveryValueBack) {
  model_->SaveSnapshot();
  // Taken before any change, as the flags to compare with once the snapshot is back.
  const DWORD saved_flags = model_->FindItem("KVHalftone")->Flags;
  ASSERT_TRUE(model_->ApplyOption("KVHalftone", "Fine"));
  ASSERT_TRUE(model_->SetNumericSelection("#Copies", 7));
  ASSERT_TRUE(model_->ApplyOption("$BannerSheet", "None"));
  ASSERT_TRUE(model_->SetTextSelection("$DocumentName", u"Budget"));
  // One restore has to reach the host, the public field, the private part and the text as well as
  // the items, which is why a value of each sort was changed above.
  model_->RestoreSnapshot();
  EXPECT_EQ("Auto", host_->features["KVHalftone"].current);
  EXPECT_EQ(1, public_.dmCopies);
  EXPECT_EQ("UsePrinterSetting", Private("$BannerSheet"));
  // The buffer starts with an x, so an empty result shows that the call wrote the terminator and
  // did not just leave the buffer alone.
  WCHAR name[32] = {u'x'};
  ASSERT_TRUE(model_->GetTextValue("$DocumentName", name, 32));
  EXPECT_EQ(std::u16string(), std::u16string(name));
  EXPECT_EQ("Auto", Selected("KVHalftone"));
  // Computing the states again marks every list item for redrawing.
  EXPECT_EQ(saved_flags | OPTIF_CHANGED, model_->FindItem("KVHalftone")->Flags);

  // A commit writes the items' values again where the DEVMODEs lost them.
  ASSERT_TRUE(model_->ApplyOption("KVHalftone", "Fine"));
  ASSERT_TRUE(model_->SetNumericSelection("#Copies", 3));
  // Both values are now changed past the model, while its items still hold "Fine" and 3. CommitAll
  // takes the items as the truth, so the 9 copies become 3 again.
  host_->features["KVHalftone"].current = "Auto";
  public_.dmCopies = 9;
  model_->CommitAll();
  EXPECT_EQ("Fine", host_->features["KVHalftone"].current);
  EXPECT_EQ(3, public_.dmCopies);
}

TEST_F(FeatureValuesTest, DefaultsComeFromTheTableTheHostAndAFreshPrivatePart) {
  char option[64] = {};
  std::size_t size = sizeof option;
  // The level is a number, so it has no default option and is asked for with GetDefaultNumber.
  EXPECT_FALSE(model_->GetDefaultOption("%OutputPSLevel", option, &size));
  LONG number = 0;
  ASSERT_TRUE(model_->GetDefaultNumber("%OutputPSLevel", &number));
  EXPECT_EQ(3, number);
  struct Case {
    const char* keyword;
    const char* option;
  };
  // Two values are moved off their defaults first, so an answer of "None" or "Auto" below cannot
  // be the current value passed off as the default.
  ASSERT_TRUE(model_->ApplyOption("$ImageRotation", "All"));
  ASSERT_TRUE(model_->ApplyOption("KVHalftone", "Fine"));
  for (const Case& c : {Case{"#ICMIntent", "Contrast"}, Case{"%Orientation", "Portrait"},
                        Case{"KVHalftone", "Auto"}, Case{"$ImageRotation", "None"}}) {
    SCOPED_TRACE(c.keyword);
    // The size is passed by address and may come back changed, so it is set to the whole buffer
    // again before each call.
    size = sizeof option;
    ASSERT_TRUE(model_->GetDefaultOption(c.keyword, option, &size));
    EXPECT_STREQ(c.option, option);
  }
  // Asking for a default leaves the private part as it was.
  EXPECT_EQ("All", Private("$ImageRotation"));
  size = sizeof option;
  // A button has no value and so no default.
  EXPECT_FALSE(model_->GetDefaultOption("!HelpButton", option, &size));
}

TEST_F(FeatureValuesTest, MixedSizeStaplingMapsToTheDeviceOptionOfThePaperAndOrientation) {
  struct Case {
    const char* paper;
    const char* orientation;
    const char* ui;
    const char* device;
  };
  const Case cases[] = {
      {"A4", "Landscape", "MixStapleDouble", "TopDoubleLand"},
      {"A3", "Portrait", "MixStapleDouble", "TopDoublePort"},
      {"A4", "Portrait", "MixStapleSingle", "UpperLeftSinglePort"},
      {"A4", "Portrait", "None", "None"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.paper) + " " + c.orientation + " " + c.ui);
    // Paper and orientation are set before the staple value because the device option depends on
    // all three: "MixStapleDouble" becomes "TopDoubleLand" on A4 landscape but "TopDoublePort" on
    // A3 portrait.
    ASSERT_TRUE(model_->ApplyOption("PageSize", c.paper));
    ASSERT_TRUE(model_->ApplyOption("%Orientation", c.orientation));
    ASSERT_TRUE(model_->ApplyOption("$UIStaple", c.ui));
    EXPECT_EQ(c.device, host_->features["KVStaple"].current);
    // The document flag follows the staple value: both mixed values raise it, and "None" in the
    // last row takes it away again.
    EXPECT_EQ(std::string(c.ui) != "None", model_->IsMixSizedStapleDocument());
  }
  // Read back: the device's option shows as the mixed value while the flag
  // says mixed sizes.
  ASSERT_TRUE(model_->ApplyOption("$UIStaple", "MixStapleDouble"));
  // Written straight into the host, so the mixed value read below has to be worked out from the
  // device option and the flag. The last row cleared the flag, which is why a mixed value was
  // applied just before.
  host_->features["KVStaple"].current = "LeftDoublePort";
  ASSERT_TRUE(model_->ApplyOption("PageSize", "A4"));
  ASSERT_TRUE(model_->ApplyOption("%Orientation", "Portrait"));
  const tamsui::KeywordInfo* info = model_->FindKeywordInfo("$UIStaple");
  ASSERT_NE(nullptr, info);
  // The selection is an index into the keyword's options, so it is turned back into a name for the
  // comparison.
  EXPECT_STREQ("MixStapleDouble", info->options.At(model_->GetPluginSelection("$UIStaple")));
}

TEST_F(FeatureValuesTest, TheStoredJobPinIsKeptScrambledWhenThePrinterAsksForIt) {
  for (const bool scrambled : {false, true}) {
    // The trace shows which of the two passes a failure belongs to.
    SCOPED_TRACE(scrambled);
    ASSERT_TRUE(pscommon::PrinterDataStore(printer_).SetSupportCapability(
        kModelCapabilities | (scrambled ? pscommon::kCapabilityScrambledSecrets : 0)));
    // The capability is changed first and the model made after it, so the model under test works
    // with the new setting.
    Make();
    model_->Initialize(nullptr, 0, true);
    ASSERT_TRUE(model_->SetTextSelection("$StoredJobPassword", u"4711"));
    // Setting the text changes the model only; this call carries it to the printer data that is
    // read back below.
    ASSERT_TRUE(model_->SavePrinterDataItems());
    WCHAR stored[64] = {};
    // The size here is in bytes, unlike the character count of 32 that the tests give
    // GetTextValue.
    ASSERT_TRUE(pscommon::PrinterDataStore(printer_).GetSecurePrintPin(stored, sizeof stored, model_->DataSource()));
    // The stored text must equal the typed PIN in the pass without the capability and differ from
    // it in the pass with it.
    EXPECT_EQ(!scrambled, std::u16string(stored) == u"4711");
    // A new model shows it as typed.
    Make();
    // Initialize follows Make so that the new model takes up what the last one saved.
    model_->Initialize(nullptr, 0, true);
    const WCHAR* shown = nullptr;
    ASSERT_TRUE(model_->GetSelectedText("$StoredJobPassword", &shown));
    EXPECT_EQ(std::u16string(u"4711"), std::u16string(shown));
  }
}

TEST_F(FeatureValuesTest, PrinterDataItemsNeverLoadedAreNotWritten) {
  const pscommon::PrinterDataStore store(printer_);
  ASSERT_TRUE(store.SetMailAddress(u"desk@example.org", pscommon::PrinterDataSource::PrinterData));
  // This test makes no Initialize call of its own, so the mail address was not loaded into the
  // model. Saving still succeeds but has to pass over the item, or the model's empty text would
  // replace the stored address.
  ASSERT_TRUE(model_->SavePrinterDataItems());
  WCHAR address[64] = {};
  ASSERT_TRUE(store.GetMailAddress(address, sizeof address, pscommon::PrinterDataSource::PrinterData));
  EXPECT_EQ(std::u16string(u"desk@example.org"), std::u16string(address));
}

}  // namespace

// ---------------------------------------------------------------- rules over the model

namespace {

// Adds page features to the values fixture and starts each test with an empty record of message
// boxes, so that a test counts just the boxes its own steps raise.
class ModelRulesTest : public FeatureValuesTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, as the features are added to what it makes. The boxes are
    // cleared last, so that none from the set-up are counted.
    FeatureValuesTest::SetUp();
    AddPageFeatures();
    vplat::clear_message_boxes();
  }
  // Returns the boxes shown since the last call or clearing and empties the record. The list is
  // taken before the clearing, so the caller keeps its own copy.
  std::vector<vplat::MessageBoxRecord> Boxes() {
    auto boxes = vplat::message_boxes();
    vplat::clear_message_boxes();
    return boxes;
  }
};

TEST_F(ModelRulesTest, BookletPrintingTurnsDuplexOnAndListsTheChange) {
  // SelectOption applies the rules between features and announces what they changed, where
  // ApplyOption just writes the value and shows no box.
  ASSERT_TRUE(model_->SelectOption("%PagePerSheet", "Booklet"));
  EXPECT_EQ("Booklet", host_->features["%PagePerSheet"].current);
  EXPECT_EQ("DuplexNoTumble", host_->features["Duplex"].current);
  auto boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  // The notice lists the feature that was changed along with the choice, one tabbed line of name
  // and option. The chosen feature itself is not in it.
  EXPECT_EQ(u"Vos paramètres seront modifiés comme suit. \n\n\tDuplex : DuplexNoTumble\n", boxes[0].text);
  // The mask 0xF0 keeps the icon bits of the box type and drops those for the buttons.
  EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes[0].type & 0xF0u);

  // Duplex off again takes the booklet away.
  ASSERT_TRUE(model_->SelectOption("Duplex", "None"));
  // Leaving the booklet falls back to two pages per sheet, not to one.
  EXPECT_EQ("2", host_->features["%PagePerSheet"].current);
  boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::u16string::npos, boxes[0].text.find(u" : 2\n"));
}

TEST_F(ModelRulesTest, MixedStaplingLeavesOnlyTheSizesItCanStapleAndSaysWhy) {
  // Checked before stapling is chosen, to show that the size is free until then and that the
  // stapling is what constrains it.
  EXPECT_FALSE(model_->IsOptionConstrained("PageSize", "Postcard"));
  ASSERT_TRUE(model_->SelectOption("$UIStaple", "MixStapleSingle"));
  EXPECT_TRUE(model_->IsOptionConstrained("PageSize", "Postcard"));
  EXPECT_FALSE(model_->IsOptionConstrained("PageSize", "A3"));
  // Throws away whatever the stapling choice showed, so the single box counted below is the one
  // for the refused size.
  Boxes();

  EXPECT_FALSE(model_->SelectOption("PageSize", "Postcard"));
  // A refused choice leaves the host's value as it was.
  EXPECT_EQ("A4", host_->features["PageSize"].current);
  const auto boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  // A position of 0 means the text begins with this sentence; the conflicting pair may stand
  // anywhere after it.
  EXPECT_EQ(0u, boxes[0].text.find(u"Un ou plusieurs paramètres sont en conflit."));
  EXPECT_NE(std::u16string::npos, boxes[0].text.find(u"[PageSize] : [Postcard]")) << vplat::to_utf8(boxes[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].type & 0xF0u);
  // A size of the ten is taken.
  EXPECT_TRUE(model_->SelectOption("PageSize", "A3"));
}

TEST_F(ModelRulesTest, AStoredJobIsRefusedWithoutAHardDisk) {
  EXPECT_FALSE(model_->SelectOption("$JobType", "Secure"));
  // The selection has to stay on the old job type, not just the call fail.
  EXPECT_EQ("Normal", Selected("$JobType"));
  const auto boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].text.find(u"L'impression sécurisée/impr. de contrôle ne peut pas"));
  WORD message = 0;
  std::vector<std::string> reasons;
  // Asks about another stored-job type without choosing it. S_OK means the question was answered,
  // and the reasons name the feature that stands in the way.
  ASSERT_EQ(S_OK, model_->WhyConstrainedAll("$JobType", "Delay", &message, &reasons));
  EXPECT_EQ(23118, message);
  EXPECT_EQ(std::vector<std::string>{"KVHardDisk"}, reasons);
}

TEST_F(ModelRulesTest, ItemsTakeTheStatesTheirRulesGive) {
  struct Case {
    const char* keyword;
    const char* option;
    const char* item;
    int state;
  };
  // The rows run in turn on one model, so an option set by one row stays in force for those after
  // it. "#Color" is still "Mono" when the job type row is reached, for example.
  const Case cases[] = {
      {"PageSize", "A4", "!PageSizeButton", 2},
      {"PageSize", "CustomPageSize", "!PageSizeButton", 0},
      {"#Color", "Mono", "#ICMMethod", 1},
      {"#Color", "Mono", "#ICMIntent", 1},
      {"$JobType", "Normal", "!JobTypeButton", 1},
      {"$ColorBalanceAdjustment", "False", "$ColorDensity_CyanLow", 1},
      {"$ColorBalanceAdjustment", "True", "$ColorDensity_CyanLow", 0},
      {"%PagePerSheet", "1", "$DisableFrameNup", 1},
      {"%PagePerSheet", "4", "$DisableFrameNup", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + "=" + c.option + " " + c.item);
    ASSERT_TRUE(model_->ApplyOption(c.keyword, c.option));
    // The states are worked out again after the value is set, and then read in two ways: by the
    // model's call and from the item's record.
    model_->RefreshAllStates();
    EXPECT_EQ(c.state, model_->ItemDisplayState(c.item));
    // The pages read the state from the item's record.
    const OPTITEM* item = model_->FindItem(c.item);
    ASSERT_NE(nullptr, item);
    const auto* ref = reinterpret_cast<const tamsui::KeywordRef*>(item->UserData);
    ASSERT_NE(nullptr, ref);
    // The two low bits hold the display state. The mask drops the others, such as 0x10000000,
    // which marks an item as fixed.
    EXPECT_EQ(static_cast<DWORD>(c.state), ref->state & 0x3u) << Selected(c.keyword);
  }
  std::vector<std::string> hidden;
  ASSERT_EQ(S_OK, model_->EnumHideOptionsAll("KVRGBCorrection", &hidden));
  EXPECT_EQ(std::vector<std::string>{"None"}, hidden);
}

}  // namespace

namespace {

TEST_F(ModelRulesTest, AJobTypeTheAdministratorHidesStaysHiddenAndCannotBeChosen) {
  const auto path = vplat::map_path(DriverPath(u"tamsfr.cfg"));
  ASSERT_TRUE(path.has_value());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Make. Binary mode keeps the line ends just as written.
  std::ofstream(*path, std::ios::binary) << "[DEFAULT]\r\nJobType.display=hide\r\n";
  Make();
  model_->Initialize(nullptr, 0, true);
  const auto* ref = reinterpret_cast<const tamsui::KeywordRef*>(model_->FindItem("$JobType")->UserData);
  // Two bits are expected, 0x10000000 for fixed and 0x2 for hidden. The mask also takes in 0x1,
  // which must be clear.
  EXPECT_EQ(0x10000002u, ref->state & 0x10000003u);
  EXPECT_TRUE(model_->FindItem("$JobType")->Flags & OPTIF_HIDE);
  EXPECT_FALSE(model_->IsFeatureAvailable("$JobType"));
  // Even the job type that is the usual selection is refused while the item is hidden.
  EXPECT_FALSE(model_->SelectOption("$JobType", "Normal"));
  // Later changes leave the fixed item as the file made it.
  ASSERT_TRUE(model_->SelectOption("PageSize", "A3"));
  // The record is read through the pointer taken earlier, so this shows the state after the change
  // of paper size.
  EXPECT_EQ(0x10000002u, ref->state & 0x10000003u);
}

}  // namespace

namespace {

TEST_F(ModelRulesTest, DefaultsComeBackWithTheirRulesAndWithoutNotices) {
  ASSERT_TRUE(model_->SelectOption("%PagePerSheet", "Booklet"));
  ASSERT_TRUE(model_->ApplyOption("KVHalftone", "Fine"));
  ASSERT_EQ("DuplexNoTumble", host_->features["Duplex"].current);
  // The booklet choice has shown its own notice, which must not count against the silent restore
  // below.
  vplat::clear_message_boxes();

  // The two keywords need different work: the halftone only has its value put back, while pages
  // per sheet also has a rule that follows from it.
  ASSERT_TRUE(model_->RestoreDefaults({"%PagePerSheet", "KVHalftone"}));
  EXPECT_EQ("1", host_->features["%PagePerSheet"].current);
  EXPECT_EQ("Auto", host_->features["KVHalftone"].current);
  // One page per sheet turns frames off; nothing is shown while restoring.
  EXPECT_EQ("True", Private("$DisableFrameNup"));
  EXPECT_TRUE(vplat::message_boxes().empty());
  // A notice after it is shown again.
  ASSERT_TRUE(model_->ApplyOption("Duplex", "None"));
  ASSERT_TRUE(model_->SelectOption("%PagePerSheet", "Booklet"));
  // Duplex was switched off first so that the booklet has a change to announce. Exactly one box
  // shows that notices work again and that ApplyOption raised none.
  EXPECT_EQ(1u, vplat::message_boxes().size());

  // An empty list is a success with nothing to do, while a second argument of 6 is refused even
  // for a keyword that was restored above.
  EXPECT_TRUE(model_->RestoreDefaults({}));
  EXPECT_FALSE(model_->RestoreDefaults({"KVHalftone"}, 6));
}

}  // namespace

namespace {

TEST_F(ModelRulesTest, KeywordStateBitsAreTheItemsRecordAndAMissingItemIsHiddenForGood) {
  // A keyword without an item reads as 0x10000000 | 0x2, fixed and hidden, so a caller that only
  // looks at the bits treats it as out of use.
  EXPECT_EQ(0x10000002u, model_->GetKeywordStateBits("NoSuchKeyword"));
  EXPECT_FALSE(model_->SetKeywordStateBits("NoSuchKeyword", 0x1, true));

  const auto* ref = reinterpret_cast<const tamsui::KeywordRef*>(model_->FindItem("KVHalftone")->UserData);
  // Starting from no bits, what is read later can only come from the calls below.
  ASSERT_EQ(0u, model_->GetKeywordStateBits("KVHalftone"));
  ASSERT_TRUE(model_->SetKeywordStateBits("KVHalftone", 0x10000001, true));
  // The pointer into the item's record sees the change at once; the bits are not kept in a second
  // place.
  EXPECT_EQ(0x10000001u, ref->state);
  ASSERT_TRUE(model_->SetKeywordStateBits("KVHalftone", 0x1, false));
  // Only the named bit is cleared: 0x10000001 without 0x1 leaves 0x10000000.
  EXPECT_EQ(0x10000000u, model_->GetKeywordStateBits("KVHalftone"));
  // Fixed now, the item is out of reach of changes.
  EXPECT_FALSE(model_->IsFeatureAvailable("KVHalftone"));
}

TEST_F(ModelRulesTest, OptionMarksAreSetByKindAndReadHiddenFirst) {
  struct Case {
    int kind;
    bool on;
    BYTE flags_after;  // of "Fine"
    int mark_after;
  };
  // One option marked step by step: each row starts from the last one's flags.
  const Case cases[] = {
      {4, true, OPTPF_OVERLAY_WARNING_ICON, 4},
      {1, true, OPTPF_OVERLAY_WARNING_ICON | OPTPF_DISABLED, 1},
      {2, true, OPTPF_OVERLAY_WARNING_ICON | OPTPF_DISABLED | OPTPF_HIDE, 2},
      {1, false, OPTPF_OVERLAY_WARNING_ICON | OPTPF_HIDE, 2},
      {2, false, OPTPF_OVERLAY_WARNING_ICON, 4},
      {0, true, OPTPF_OVERLAY_WARNING_ICON | OPTPF_DISABLED | OPTPF_HIDE, 2},
      {7, false, 0, 0},
  };
  const OPTITEM* item = model_->FindItem("KVHalftone");
  ASSERT_NE(nullptr, item);
  // The host lists "Auto" and then "Fine", so index 1 in the item's options is "Fine" and index 0
  // is the neighbour that must stay unmarked.
  ASSERT_EQ(2, item->pOptType->Count);
  // Bits that are no mark stay.
  item->pOptType->pOptParam[1].Flags |= OPTPF_ICONID_AS_HICON;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.on ? " on" : " off"));
    ASSERT_TRUE(model_->SetOptionMark("KVHalftone", "Fine", c.kind, c.on));
    // Compares the whole flag byte, so a mark that disturbed the extra bit would show as well.
    EXPECT_EQ(c.flags_after | OPTPF_ICONID_AS_HICON, item->pOptType->pOptParam[1].Flags);
    EXPECT_EQ(c.mark_after, model_->GetOptionMark("KVHalftone", "Fine"));
    EXPECT_EQ(0, item->pOptType->pOptParam[0].Flags) << "Auto";
  }
  // An option outside the list marks nothing, nor another option in its place.
  EXPECT_FALSE(model_->SetOptionMark("KVHalftone", "Coarse", 2, true));
  // An unknown option reads as 0, the same as one without a mark, so only the result of
  // SetOptionMark tells the two apart.
  EXPECT_EQ(0, model_->GetOptionMark("KVHalftone", "Coarse"));
  EXPECT_EQ(0, item->pOptType->pOptParam[0].Flags);
  EXPECT_EQ(OPTPF_ICONID_AS_HICON, item->pOptType->pOptParam[1].Flags);
  EXPECT_FALSE(model_->SetOptionMark("NoSuchKeyword", "Fine", 2, true));
  EXPECT_EQ(0, model_->GetOptionMark("NoSuchKeyword", "Fine"));
  // The marks computed after a change read back the same way.
  ASSERT_TRUE(model_->SelectOption("$UIStaple", "MixStapleSingle"));
  // A size that mixed stapling rules out carries the warning mark and is not hidden, so it stays
  // in the list for the user to see.
  EXPECT_EQ(4, model_->GetOptionMark("PageSize", "Postcard"));
  EXPECT_EQ(0, model_->GetOptionMark("PageSize", "A3"));
}

TEST_F(ModelRulesTest, AnExtensionTakesTheOperationsOfItsKind) {
  // All the bits the operations can touch, put together so that they can be cleared before a row
  // and compared after it.
  constexpr DWORD kExtBits = OPTIF_EXT_DISABLED | OPTIF_ECB_CHECKED | OPTIF_CHANGED | OPTIF_CHANGEONCE;
  struct Case {
    const char* keyword;
    int operation;
    bool accepted;
    DWORD set;  // the extension's bits after it, from none
  };
  // Operations 0 and 1 enable and disable, 2 and 3 check and uncheck, and 4 marks the item as
  // changed. Anything outside 0 to 4 is refused.
  const Case cases[] = {
      // "#Copies" has the collate check box.
      {"#Copies", 0, true, 0},
      {"#Copies", 1, true, OPTIF_EXT_DISABLED},
      {"#Copies", 2, true, OPTIF_ECB_CHECKED},
      {"#Copies", 3, true, 0},
      {"#Copies", 4, true, OPTIF_CHANGED | OPTIF_CHANGEONCE},
      {"#Copies", 5, false, 0},
      {"#Copies", -1, false, 0},
      // "$MailNotify" has the address push button, which has no check mark.
      {"$MailNotify", 0, true, 0},
      {"$MailNotify", 1, true, OPTIF_EXT_DISABLED},
      {"$MailNotify", 2, false, 0},
      {"$MailNotify", 3, false, 0},
      {"$MailNotify", 4, true, OPTIF_CHANGED | OPTIF_CHANGEONCE},
      // No extension, no item.
      {"KVHalftone", 1, false, 0},
      {"NoSuchKeyword", 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keyword << " operation " << c.operation);
    OPTITEM* item = model_->FindItem(c.keyword);
    // Each row starts with the extension's bits clear. For operations 0 and 3 a row can therefore
    // only show that they are accepted; that they clear a bit is shown after the loop.
    if (item) item->Flags &= ~kExtBits;
    const DWORD before = item ? item->Flags : 0;
    EXPECT_EQ(c.accepted, model_->SetItemExtState(c.keyword, c.operation));
    // Comparing with all the earlier flags shows that a refused operation changes nothing and an
    // accepted one touches no other bit.
    if (item) EXPECT_EQ(before | c.set, item->Flags);
  }
  // Enable and uncheck clear what disable and check set.
  OPTITEM* copies = model_->FindItem("#Copies");
  ASSERT_TRUE(model_->SetItemExtState("#Copies", 1));
  ASSERT_TRUE(model_->SetItemExtState("#Copies", 2));
  ASSERT_TRUE(model_->SetItemExtState("#Copies", 0));
  // Enabling removes the disabled bit but leaves the check mark, so the two settings are
  // independent of each other.
  EXPECT_EQ(OPTIF_ECB_CHECKED, copies->Flags & kExtBits);
  ASSERT_TRUE(model_->SetItemExtState("#Copies", 3));
  EXPECT_EQ(0u, copies->Flags & kExtBits);
}

}  // namespace
