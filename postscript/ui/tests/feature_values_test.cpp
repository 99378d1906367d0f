// The feature model's values by keyword over a host helper of the test's
// own that keeps its features' options: where each value is written,
// snapshots and commits, defaults, mixed-size stapling and the stored-job
// PIN.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "features/feature_model.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "ui_fixture.h"
#include "vplat/com/object.h"
#include "vplat/devmode.h"
#include "vplat/pshost/plugin_ids.h"

using namespace tamsui_test;

namespace {

struct Feature {
  std::vector<std::string> options;
  std::string current;
  bool installable = false;
};

HRESULT Answer(const std::string& bytes, PBYTE out, DWORD size, PDWORD needed) {
  if (needed) *needed = static_cast<DWORD>(bytes.size());
  if (!out || size < bytes.size()) return E_OUTOFMEMORY;
  std::memcpy(out, bytes.data(), bytes.size());
  return S_OK;
}

std::string Multi(const std::vector<std::string>& strings) {
  std::string out;
  for (const std::string& s : strings) out += s + '\0';
  return out + '\0';
}

std::string Wide(const std::string& text) {
  std::string out;
  for (char c : text) out += {c, '\0'};
  return out + std::string(2, '\0');
}

// A host helper over a few features, already in tamsui's "KV" spelling.
class FakeHost final : public vplat::com::Object<IPrintCoreUI2, IID_IPrintCoreUI2> {
 public:
  FakeHost() {
    order = {"PageSize", "%Orientation", "KVStaple", "KVPunch", "KVHalftone", "Collate", "%MetafileSpooling",
             "KVOutputOptions"};
    features["PageSize"] = {{"A4", "A3"}, "A4"};
    features["%Orientation"] = {{"Portrait", "Landscape"}, "Portrait"};
    features["KVStaple"] = {{"None", "UpperLeftSinglePort", "TopDoublePort", "LeftDoublePort", "UpperLeftSingleLand",
                             "LeftDoubleLand", "TopDoubleLand"},
                            "None"};
    features["KVPunch"] = {{"None", "TopPort", "LeftPort", "TopLand", "LeftLand"}, "None"};
    features["KVHalftone"] = {{"Auto", "Fine"}, "Auto"};
    features["Collate"] = {{"True", "False"}, "False"};
    features["%MetafileSpooling"] = {{"True", "False"}, "True"};
    features["KVOutputOptions"] = {{"None", "Finisher"}, "Finisher", true};
  }
  std::vector<std::string> order;
  std::map<std::string, Feature> features;
  BOOL color = TRUE;

  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ, DWORD, PCSTR requested, DWORD, PSTR out, DWORD size,
                                       PDWORD needed) override {
    auto it = requested ? features.find(requested) : features.end();
    if (it == features.end()) return E_INVALIDARG;
    return Answer(Multi({it->first, it->second.current}), reinterpret_cast<PBYTE>(out), size, needed);
  }
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ, DWORD, PCSTR list, DWORD, PDWORD result) override {
    const std::string feature(list);
    const std::string option(list + feature.size() + 1);
    auto it = features.find(feature);
    if (it == features.end()) return E_INVALIDARG;
    it->second.current = option;
    *result = SETOPTIONS_RESULT_NO_CONFLICT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ, DWORD, PCSTR, PCSTR, PSTR, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR name, PDWORD type, PBYTE data, DWORD size,
                                               PDWORD needed) override {
    if (std::string(name) == "ColorDevice") {
      *type = kADT_BOOL;
      return Answer(std::string(reinterpret_cast<const char*>(&color), sizeof color), data, size, needed);
    }
    *type = kADT_UNICODE;
    return Answer(Wide("Test Printer"), data, size, needed);
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ, DWORD, PCSTR feature, PCSTR name, PDWORD type, PBYTE data,
                                                DWORD size, PDWORD needed) override {
    auto it = features.find(feature);
    if (it == features.end()) return E_INVALIDARG;
    const std::string attribute(name);
    *type = attribute == "DisplayName" ? kADT_UNICODE : kADT_ASCII;
    if (attribute == "DisplayName") return Answer(Wide(feature), data, size, needed);
    if (attribute == "OpenGroupType")
      return Answer(std::string(it->second.installable ? "InstallableOptions" : "") + '\0', data, size, needed);
    if (attribute == "DefaultOption") return Answer(it->second.options.front() + '\0', data, size, needed);
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR option, PCSTR, PDWORD type, PBYTE data,
                                               DWORD size, PDWORD needed) override {
    *type = kADT_UNICODE;
    return Answer(Wide(option), data, size, needed);
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ, DWORD, PSTR out, DWORD size, PDWORD needed) override {
    return Answer(Multi(order), reinterpret_cast<PBYTE>(out), size, needed);
  }
  HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ, DWORD, PCSTR feature, PSTR out, DWORD size, PDWORD needed) override {
    auto it = features.find(feature);
    if (it == features.end()) return E_INVALIDARG;
    return Answer(Multi(it->second.options), reinterpret_cast<PBYTE>(out), size, needed);
  }
  HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD, PDWORD) override { return E_NOTIMPL; }
};

class FeatureValuesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(InitializePrinter());
    printer_ = OpenPrinter();
    // Stored jobs, image rotation, banner sheets, mail.
    ASSERT_TRUE(pscommon::PrinterDataStore(printer_).SetSupportCapability(0x0000C4E0));
    host_ = new FakeHost;
    public_.dmSize = sizeof public_;
    public_.dmFields = DM_COPIES | DM_COLOR;
    public_.dmCopies = 1;
    public_.dmColor = DMCOLOR_COLOR;
    ASSERT_TRUE(pscommon::InitPrivateDevmode(part_));
    Make();
  }
  void TearDown() override {
    tamsui::FeatureModel::Destroy(model_);
    host_->Release();
    UiTest::TearDown();
  }
  void Make() {
    tamsui::FeatureModel::Destroy(model_);
    model_ = tamsui::FeatureModel::Create(host_, &obj_, printer_);
    ASSERT_NE(nullptr, model_);
    ASSERT_NE(nullptr, model_->BuildOptItems(&public_, part_, nullptr));
  }
  std::string Private(const char* keyword) {
    pscommon::DevmodeValues values(part_, nullptr, nullptr);
    char text[64] = {};
    return values.Get(keyword, pscommon::KeywordValueType::Text, text, sizeof text) ? text : "(unreadable)";
  }
  std::string Selected(const char* keyword) {
    char option[64] = {};
    return model_->GetSelectedOption(keyword, option, sizeof option) ? option : "(none)";
  }

  HANDLE printer_ = nullptr;
  FakeHost* host_ = nullptr;
  OEMUIOBJ obj_{sizeof(OEMUIOBJ), nullptr};
  DEVMODEW public_{};
  std::uint8_t part_[200] = {};
  tamsui::FeatureModel* model_ = nullptr;
};

// The keywords of the items, in item order.
std::vector<std::string> Keywords(tamsui::FeatureModel& model) {
  std::vector<std::string> out;
  POPTITEM items = model.FindItem(nullptr);
  for (WORD i = 0; items && i < model.GetItemCount(); ++i) {
    const auto* ref = reinterpret_cast<const tamsui::KeywordRef*>(items[i].UserData);
    out.push_back(items[i].cbSize != sizeof(OPTITEM) ? "(unfilled)" : ref ? ref->keyword : "(no record)");
  }
  return out;
}

TEST_F(FeatureValuesTest, EveryItemCountedIsFilledAndDefaultButtonHasThree) {
  const auto keywords = Keywords(*model_);
  EXPECT_EQ(keywords.end(), std::find(keywords.begin(), keywords.end(), "(unfilled)"));
  EXPECT_EQ(3, std::count(keywords.begin(), keywords.end(), "!DefaultButton"));
  EXPECT_EQ(model_->FindItem("!DefaultButton"), model_->FindItem(nullptr) + (std::find(keywords.begin(), keywords.end(), "!DefaultButton") - keywords.begin()));
  // The installable option and the document flags have no item.
  for (const char* none : {"KVOutputOptions", "$MixSizedStapleDocument", "$MixSizedPunchDocument"})
    EXPECT_EQ(nullptr, model_->FindItem(none)) << none;
  EXPECT_NE(nullptr, model_->FindItem("#Color"));
}

TEST_F(FeatureValuesTest, AMonochromePrinterHasNoColourItems) {
  host_->color = FALSE;
  Make();
  const auto keywords = Keywords(*model_);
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
  EXPECT_FALSE(model_->ApplyOption("KVNoSuchFeature", "On"));
  EXPECT_EQ("Fine", host_->features["KVHalftone"].current);
}

TEST_F(FeatureValuesTest, PublicFieldsMapBetweenIndexesAndTheirValues) {
  ASSERT_TRUE(model_->ApplyOption("#ICMIntent", "Contrast"));
  EXPECT_EQ(static_cast<DWORD>(DMICM_CONTRAST), public_.dmICMIntent);
  EXPECT_EQ(1, model_->FindItem("#ICMIntent")->Sel);
  ASSERT_TRUE(model_->ApplyOption("#TTOption", "SubDev"));
  EXPECT_EQ(DMTT_SUBDEV, public_.dmTTOption);
  ASSERT_TRUE(model_->ApplyOption("#Color", "Mono"));
  EXPECT_EQ(DMCOLOR_MONOCHROME, public_.dmColor);
  // A TrueType option the table does not name reads as the first option.
  public_.dmTTOption = 1;
  Make();
  EXPECT_EQ(0, model_->FindItem("#TTOption")->Sel);
}

TEST_F(FeatureValuesTest, ASnapshotRestoredPutsEveryValueBack) {
  model_->SaveSnapshot();
  ASSERT_TRUE(model_->ApplyOption("KVHalftone", "Fine"));
  ASSERT_TRUE(model_->SetNumericSelection("#Copies", 7));
  ASSERT_TRUE(model_->ApplyOption("$BannerSheet", "None"));
  ASSERT_TRUE(model_->SetTextSelection("$DocumentName", u"Budget"));
  model_->RestoreSnapshot();
  EXPECT_EQ("Auto", host_->features["KVHalftone"].current);
  EXPECT_EQ(1, public_.dmCopies);
  EXPECT_EQ("UsePrinterSetting", Private("$BannerSheet"));
  WCHAR name[32] = {u'x'};
  ASSERT_TRUE(model_->GetTextValue("$DocumentName", name, 32));
  EXPECT_EQ(std::u16string(), std::u16string(name));
  EXPECT_EQ("Auto", Selected("KVHalftone"));
  EXPECT_EQ(0u, model_->FindItem("KVHalftone")->Flags & OPTIF_CHANGED);

  // A commit writes the items' values again where the DEVMODEs lost them.
  ASSERT_TRUE(model_->ApplyOption("KVHalftone", "Fine"));
  ASSERT_TRUE(model_->SetNumericSelection("#Copies", 3));
  host_->features["KVHalftone"].current = "Auto";
  public_.dmCopies = 9;
  model_->CommitAll();
  EXPECT_EQ("Fine", host_->features["KVHalftone"].current);
  EXPECT_EQ(3, public_.dmCopies);
}

TEST_F(FeatureValuesTest, DefaultsComeFromTheTableTheHostAndAFreshPrivatePart) {
  char option[64] = {};
  std::size_t size = sizeof option;
  EXPECT_FALSE(model_->GetDefaultOption("%OutputPSLevel", option, &size));
  LONG number = 0;
  ASSERT_TRUE(model_->GetDefaultNumber("%OutputPSLevel", &number));
  EXPECT_EQ(3, number);
  struct Case {
    const char* keyword;
    const char* option;
  };
  ASSERT_TRUE(model_->ApplyOption("$ImageRotation", "All"));
  ASSERT_TRUE(model_->ApplyOption("KVHalftone", "Fine"));
  for (const Case& c : {Case{"#ICMIntent", "Contrast"}, Case{"%Orientation", "Portrait"},
                        Case{"KVHalftone", "Auto"}, Case{"$ImageRotation", "None"}}) {
    SCOPED_TRACE(c.keyword);
    size = sizeof option;
    ASSERT_TRUE(model_->GetDefaultOption(c.keyword, option, &size));
    EXPECT_STREQ(c.option, option);
  }
  // Asking for a default leaves the private part as it was.
  EXPECT_EQ("All", Private("$ImageRotation"));
  size = sizeof option;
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
    ASSERT_TRUE(model_->ApplyOption("PageSize", c.paper));
    ASSERT_TRUE(model_->ApplyOption("%Orientation", c.orientation));
    ASSERT_TRUE(model_->ApplyOption("$UIStaple", c.ui));
    EXPECT_EQ(c.device, host_->features["KVStaple"].current);
    EXPECT_EQ(std::string(c.ui) != "None", model_->IsMixSizedStapleDocument());
  }
  // Read back: the device's option shows as the mixed value while the flag
  // says mixed sizes.
  ASSERT_TRUE(model_->ApplyOption("$UIStaple", "MixStapleDouble"));
  host_->features["KVStaple"].current = "LeftDoublePort";
  ASSERT_TRUE(model_->ApplyOption("PageSize", "A4"));
  ASSERT_TRUE(model_->ApplyOption("%Orientation", "Portrait"));
  const tamsui::KeywordInfo* info = model_->FindKeywordInfo("$UIStaple");
  ASSERT_NE(nullptr, info);
  EXPECT_STREQ("MixStapleDouble", info->options.At(model_->GetPluginSelection("$UIStaple")));
}

TEST_F(FeatureValuesTest, TheStoredJobPinIsKeptScrambledWhenThePrinterAsksForIt) {
  for (const bool scrambled : {false, true}) {
    SCOPED_TRACE(scrambled);
    ASSERT_TRUE(pscommon::PrinterDataStore(printer_).SetSupportCapability(0x0000C4E0 | (scrambled ? 0x10000 : 0)));
    Make();
    model_->Initialize(nullptr, 0, true);
    ASSERT_TRUE(model_->SetTextSelection("$StoredJobPassword", u"4711"));
    ASSERT_TRUE(model_->SavePrinterDataItems());
    WCHAR stored[64] = {};
    ASSERT_TRUE(pscommon::PrinterDataStore(printer_).GetSecurePrintPin(stored, sizeof stored, model_->DataSource()));
    EXPECT_EQ(!scrambled, std::u16string(stored) == u"4711");
    // A new model shows it as typed.
    Make();
    model_->Initialize(nullptr, 0, true);
    const WCHAR* shown = nullptr;
    ASSERT_TRUE(model_->GetSelectedText("$StoredJobPassword", &shown));
    EXPECT_EQ(std::u16string(u"4711"), std::u16string(shown));
  }
}

TEST_F(FeatureValuesTest, PrinterDataItemsNeverLoadedAreNotWritten) {
  const pscommon::PrinterDataStore store(printer_);
  ASSERT_TRUE(store.SetMailAddress(u"desk@example.org", pscommon::PrinterDataSource::PrinterData));
  ASSERT_TRUE(model_->SavePrinterDataItems());
  WCHAR address[64] = {};
  ASSERT_TRUE(store.GetMailAddress(address, sizeof address, pscommon::PrinterDataSource::PrinterData));
  EXPECT_EQ(std::u16string(u"desk@example.org"), std::u16string(address));
}

}  // namespace
