// The rules that make a printer's sheet: its items, its hidden options and
// its greyed items.
#include "pscommon/sheet/sheet_items.h"

#include <algorithm>
#include <cstring>

#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/sheet/option_rows.h"

namespace pscommon::sheet {
namespace {

// The empty check has to come first, because k[0] of an empty view must not be read. What passes
// is a keyword without a prefix, such as KVStaple.
bool IsPrinterFeature(std::string_view k) { return !k.empty() && std::strchr("!#$%", k[0]) == nullptr; }

bool IsColourItem(std::string_view k) {
  return k.starts_with("$ColorDensity_") || k == "!ImageBalance" || k == "!ColorBalance" || k == "!RgbDetailsBitmap" ||
         k == "!CmykColorBitmap" || k == "!ColorIndicator" || k == "$GraphicsMode" || k == "$ColorBalanceAdjustment" ||
         k == "$ColorBalanceTarget";
}

// Steps tested in order; a step whose conditions hold sets the state.
struct StateStep {
  // Has to point to text that lives for the whole run, since Conditions remembers it by address.
  const char* conditions;
  int state;
};
struct StateRow {
  std::vector<const char*> keywords;
  std::vector<StateStep> steps;
};

// One pointer used by three steps, so the text is parsed once for all of them.
const char* const kBlackOrIcm = "KVColorMode = Black | #ICMMethod != None";

// A keyword belongs in one row only, since ItemDisplayState stops at the first row that names it.
// Within a row the last step that holds wins: with #ICMMethod not None and $GraphicsMode Expert,
// KVRGBCCorrection is greyed by its first step and shown by its second, but if KVColorMode is
// Black the third greys it again.
const std::vector<StateRow>& ItemDisplayStateRules() {
  static const std::vector<StateRow> rows = {
      {{"KVNumPunchHoles"}, {{"$UIPunch = None", kItemDisabled}}},
      {{"$BannerSheet"}, {{"$JobType = Secure,Delay", kItemDisabled}}},
      {{"!PageSizeButton"}, {{"PageSize != CustomPageSize", kItemHidden}}},
      {{"!JobTypeButton"}, {{"$JobType = Normal", kItemDisabled}}},
      {{"$DisableFrameNup"}, {{"%PagePerSheet = 1,Booklet", kItemDisabled}}},
      {{"$SaddleMargin"}, {{"KVSignature = None", kItemDisabled}}},
      {{"$SaddleMarginWidth"}, {{"KVSignature = None | $SaddleMargin = False", kItemDisabled}}},
      {{"$BindMarginFrontWidth", "$BindMarginBackWidth"}, {{"$BindMarginLocation = None", kItemDisabled}}},
      {{"#ICMIntent", "#ICMMethod"}, {{"#Color = Mono", kItemDisabled}}},
      {{"KVColorMode", "!ColorModeBitmap", "KVOutputMode", "!OutputModeBitmap", "KVBrightness", "!ColorBalance",
        "KVEngineScreen"},
       {{"#ICMMethod != None", kItemDisabled}}},
      {{"KVColorTemperature", "KVRGBInputProfile"}, {{"KVColorMode = Black", kItemDisabled}}},
      {{"KVRGBBCorrection"}, {{kBlackOrIcm, kItemDisabled}, {"$GraphicsMode = General", kItemHidden}}},
      {{"KVRGBCCorrection"},
       {{kBlackOrIcm, kItemDisabled}, {"$GraphicsMode = Expert", kItemShown}, {"KVColorMode = Black", kItemDisabled}}},
      {{"!ImageBalance"}, {{"KVColorMode = Black | #ICMMethod != None | $GraphicsMode = General", kItemDisabled}}},
      {{"$GraphicsMode"}, {{kBlackOrIcm, kItemDisabled}}},
      {{"$ColorBalanceTarget", "$ColorDensity_BlackLow", "$ColorDensity_BlackMiddle", "$ColorDensity_BlackHigh",
        "$ColorDensity_CyanLow", "$ColorDensity_CyanMiddle", "$ColorDensity_CyanHigh", "$ColorDensity_MagentaLow",
        "$ColorDensity_MagentaMiddle", "$ColorDensity_MagentaHigh", "$ColorDensity_YellowLow",
        "$ColorDensity_YellowMiddle", "$ColorDensity_YellowHigh"},
       {{"$ColorBalanceAdjustment = False", kItemDisabled}}},
      {{"KVCMYKCorrectionTarget"}, {{"KVCMYKCorrectionSTD = None", kItemDisabled}}},
  };
  return rows;
}

// The conditions of a step or a rule written as text, read once.
const std::vector<rules::RuleCondition>& Conditions(const char* text) {
  static std::vector<std::pair<const char*, std::vector<rules::RuleCondition>>> parsed;
  // The comparison is between addresses, not characters; equal texts at two addresses are parsed
  // twice, with the same result.
  for (const auto& [key, list] : parsed)
    if (key == text) return list;
  // A text that cannot be read throws before anything is stored. Adding an element can move the
  // older ones, so a returned list is to be used before the next new text is asked for.
  return parsed.emplace_back(text, rules::ParseConditions(text)).second;
}

}  // namespace

// A keyword with no test here counts as available, !HelpButton for instance. The listed callback
// is called unchecked and must be set, while a missing capability callback means that the printer
// offers none of the capabilities.
bool IsItemAvailable(std::string_view k, const std::function<bool(const char*)>& listed, const PrinterOffers& offers) {
  auto has = [&](DWORD bits) { return offers.capability && offers.capability(bits); };
  if (k == "$BannerSheet") return has(kCapabilityBannerSheet);
  if (k == "$ImageRotation") return has(kCapabilityImageRotation);
  if (k == "$MailNotify" || k == "$MailAddress") return has(kCapabilityMailNotify);
  if (k == "$UseDocumentMonitor")
    return has(kCapabilityDocumentMonitor) && offers.document_monitor && offers.document_monitor();
  if (k == "$JobType" || k == "$StoredJobUserId" || k == "$StoredJobPassword" || k == "$SpecifyDocName" ||
      k == "$DocumentName" || k == "!JobTypeButton")
    return has(kCapabilityStoredJobs);
  if (k == "$StartPrintTime") return has(kCapabilityDelayedPrint);
  if (k == "$UIStaple" || k == "$MixSizedStapleDocument" || k == "!StapleBitmap") return listed("KVStaple");
  if (k == "$UIPunch" || k == "$MixSizedPunchDocument" || k == "!PunchBitmap") return listed("KVPunch");
  // Both are candidates themselves and have had their turn earlier in the same pass.
  if (k == "!MixSizeButton") return listed("$MixSizedStapleDocument") || listed("$MixSizedPunchDocument");
  if (k == "!FoldBitmap") return listed("KVFold");
  if (k == "$SaddleMargin" || k == "$SaddleMarginWidth") return listed("KVSignature");
  if (k == "!ColorModeBitmap") return listed("KVColorMode");
  if (IsColourItem(k)) return offers.colour;
  return true;
}

// Takes the host's features first, then three colour keywords, then the candidates, because the
// later tests ask what is already listed. With KVStaple from the host, $UIStaple and
// $MixSizedStapleDocument pass, and through the latter !MixSizeButton; so list.listed must see at
// once what list.add took.
void BuildFeatureList(std::span<const HostFeatureFact> host, const PrinterOffers& offers, const FeatureListSink& list) {
  for (const HostFeatureFact& f : host) {
    const char* keyword = f.keyword.c_str();
    if (IsPrinterFeature(f.keyword)) {
      bool excluded = f.installable || f.keyword == "Color";
      for (const char* name : ExcludedFeatureList()) excluded = excluded || f.keyword == name;
      if (!excluded) list.add(keyword);
    } else if (keyword[0] == '%') {
      if (FindOptionRow(keyword)) list.add(keyword);
    } else {
      list.add(keyword);
    }
  }
  if (offers.colour)
    for (const char* keyword : {"#Color", "#ICMMethod", "#ICMIntent"}) list.add(keyword);
  for (const char* keyword : CandidateKeywordList())
    if (IsItemAvailable(keyword, list.listed, offers)) list.add(keyword);
}

std::vector<HiddenOption> HiddenOptions(std::string_view keyword, const rules::Values& values,
                                        const HiddenOptionFacts& facts) {
  std::vector<HiddenOption> hidden;
  if (keyword == "%PagePerSheet") {
    // The sheet offers the host's booklet only where the printer makes none
    // itself and can print both sides.
    const char* why = facts.own_booklet        ? "the printer makes booklets itself"
                      : !facts.booklet_offered ? "the host driver makes no booklet for the printer"
                      : facts.duplex_unit_off  ? "the printer's duplex unit is not installed"
                                               : nullptr;
    // The reasons are tried in order, so a printer that makes its own booklets gets that reason
    // even if its duplex unit is off as well.
    if (why) hidden.push_back({"Booklet", why});
  } else if (keyword == "$ColorBalanceTarget") {
    std::string mode;
    // With no callback, or no value for KVColorMode, nothing is hidden.
    if (values.option && values.option("KVColorMode", &mode) && mode == "Black")
      for (const char* colour : {"Cyan", "Magenta", "Yellow"})
        hidden.push_back({colour, "the job prints in black and white"});
  } else if (keyword == "KVRGBCorrection") {
    hidden.push_back({"None", "it is never shown"});
  }
  return hidden;
}

// Without a matching row or a step that holds, the state is kItemShown and the caller's reason
// stays as it was. Otherwise both come from the last step that held. With $JobType at Secure,
// $BannerSheet is kItemDisabled and the reason is $JobType with the value Secure.
int ItemDisplayState(std::string_view keyword, const rules::Values& values, rules::Reason* reason) {
  int state = kItemShown;
  for (const StateRow& row : ItemDisplayStateRules()) {
    if (std::none_of(row.keywords.begin(), row.keywords.end(), [&](const char* k) { return keyword == k; }))
      continue;
    for (const StateStep& step : row.steps) {
      rules::Reason decided;
      if (!rules::EvaluateConditions(Conditions(step.conditions), values, &decided)) continue;
      state = step.state;
      if (reason) *reason = decided;
    }
    break;
  }
  return state;
}

}  // namespace pscommon::sheet
