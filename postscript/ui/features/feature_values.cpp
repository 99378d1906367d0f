// The feature model's values by keyword: where each lives, the defaults,
// mixed-size stapling and punching, loading, snapshots and commits.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "features/feature_model.h"
#include "core/printer_support.h"
#include "core/sheet_origin.h"
#include "pscommon/printerdata/printer_values.h"
#include "features/model_state.h"
#include "pscommon/devmode/devmode_keywords.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/job/stored_job_rules.h"
#include "pscommon/log/log.h"
#include "drivershared/scrambler.h"
#include "pscommon/text/secret_text.h"
#include "vplat/devmode.h"

namespace tamsui {
namespace {

using pscommon::KeywordValueType;
using pscommon::PrinterDataSource;

// Room for the host's whole answer in GetCoreOption, which holds the keyword and its option as
// consecutive strings.
constexpr DWORD kListBytes = 2048;
constexpr std::size_t kTextChars = 256;

// The defaults of the host's synthetic features and of the public fields.
struct CoreDefault {
  const char* keyword;
  // Null marks a row whose default is a number. GetDefaultOption refuses such a row for a '%' or
  // '#' keyword, and GetDefaultNumber reads `number` only from such a row, so a row serves one of
  // the two and not both.
  const char* option;
  LONG number;
};
// "InputSlot" is the one PPD feature here. GetDefaultOption looks in this table before it asks the
// host, so this row takes the place of the PPD's own default for the input slot.
constexpr CoreDefault CoreDefaultTable[] = {
    {"#Color", "Color", 0},
    {"#Copies", nullptr, 1},
    {"#TTOption", "SubDev", 0},
    {"#Scale", nullptr, 100},
    {"#ICMMethod", "None", 0},
    {"#ICMIntent", "Contrast", 0},
    {"%MetafileSpooling", "True", 0},
    {"%Mirroring", "False", 0},
    {"%Negative", "False", 0},
    {"%Orientation", "Portrait", 0},
    {"%OutputFormat", "Speed", 0},
    {"%OutputPSLevel", nullptr, 3},
    {"%PageOrder", "FrontToBack", 0},
    {"%PagePerSheet", "1", 0},
    {"%PSErrorHandler", "True", 0},
    {"%TTDownloadFormat", "Automatic", 0},
    {"InputSlot", "*UseFormTrayTable", 0},
};
static_assert(std::size(CoreDefaultTable) == 17);

const CoreDefault* FindCoreDefault(const char* keyword) {
  for (const CoreDefault& row : CoreDefaultTable)
    if (Is(row.keyword, keyword)) return &row;
  return nullptr;
}

// The two UI keywords of mixed-size finishing, the PPD feature each stands
// for and the document flag that says the mixed value is chosen.
struct MixSizeKeyword {
  const char* ui_keyword;
  const char* feature;
  // A flag in the private part, needed because the host's feature holds only a device option:
  // "LeftDoublePort" alone does not say whether the user chose it directly or through
  // "MixStapleDouble".
  const char* document_flag;
};
constexpr MixSizeKeyword MixSizeKeywordTable[] = {
    {"$UIStaple", "KVStaple", "$MixSizedStapleDocument"},
    {"$UIPunch", "KVPunch", "$MixSizedPunchDocument"},
};

// A device option for each paper class, orientation and mixed UI value.
struct MixSizeRow {
  // 1 while "PageSize" is A3, 2 for every other size, as MixSizeCondition works it out.
  int paper_class;
  const char* orientation;
  const char* device_option;
  const char* ui_value;
};
// Within one paper class and orientation each device option and each UI value occurs once, so the
// table can be read in both directions. A new row must keep that, or MapMixOption would stop at
// the first match and the way back would give another value.
constexpr MixSizeRow MixSizeStapleTable[] = {
    {1, "Portrait", "UpperLeftSinglePort", "MixStapleSingle"}, {1, "Portrait", "TopDoublePort", "MixStapleDouble"},
    {1, "Landscape", "UpperLeftSingleLand", "MixStapleSingle"}, {1, "Landscape", "LeftDoubleLand", "MixStapleDouble"},
    {2, "Portrait", "UpperLeftSinglePort", "MixStapleSingle"}, {2, "Portrait", "LeftDoublePort", "MixStapleDouble"},
    {2, "Landscape", "UpperLeftSingleLand", "MixStapleSingle"}, {2, "Landscape", "TopDoubleLand", "MixStapleDouble"},
};
// Punching has a single mixed value, so class and orientation alone pick the device option:
// "MixPunch" on A3 is "TopPort" in portrait and "LeftLand" in landscape.
constexpr MixSizeRow MixSizePunchTable[] = {
    {1, "Portrait", "TopPort", "MixPunch"},
    {1, "Landscape", "LeftLand", "MixPunch"},
    {2, "Portrait", "LeftPort", "MixPunch"},
    {2, "Landscape", "TopLand", "MixPunch"},
};

const MixSizeKeyword* FindMixSize(const char* ui_keyword) {
  for (const MixSizeKeyword& row : MixSizeKeywordTable)
    if (Is(row.ui_keyword, ui_keyword)) return &row;
  return nullptr;
}

// The '$' keywords whose value is a number.
constexpr const char* kNumberKeywords[] = {
    "$ColorDensity_BlackLow",      "$ColorDensity_BlackMiddle", "$ColorDensity_BlackHigh",  "$ColorDensity_CyanLow",
    "$ColorDensity_CyanMiddle",    "$ColorDensity_CyanHigh",    "$ColorDensity_MagentaLow", "$ColorDensity_MagentaMiddle",
    "$ColorDensity_MagentaHigh",   "$ColorDensity_YellowLow",   "$ColorDensity_YellowMiddle", "$ColorDensity_YellowHigh",
    "$StartPrintTime",             "$BindMarginFrontWidth",     "$BindMarginBackWidth",     "$SaddleMarginWidth",
};

// The '$' keywords whose value lives in printer data.
bool IsPrinterDataText(const char* keyword) {
  // StoreValue passes over these three and SavePrinterDataItems writes them. A keyword added here
  // needs a branch in GetTextValue and one in SavePrinterDataItems as well, or its text is neither
  // read from nor written to printer data.
  return Is(keyword, "$MailAddress") || Is(keyword, "$StoredJobUserId") || Is(keyword, "$StoredJobPassword");
}

// The five keywords whose values are loaded when the sheet's first page opens.
bool IsPluginTextKeyword(const char* keyword) {
  // SetInitialSelection leaves these items alone and Initialize fills them, because the source
  // that the printer-data reads depend on is chosen only there.
  return IsPrinterDataText(keyword) || Is(keyword, "$DocumentName") || Is(keyword, "$MailNotify");
}

// The public DEVMODE field bit of a '#' keyword.
// The '#' keywords and the public DEVMODE field each stands for, by the
// field's bit; GetPublicDevmodeIndex and SetPublicDevmodeField map an item's
// index to the field's value and back.
struct PublicDevmodeKeyword {
  const char* keyword;
  DWORD field_bit;
};
constexpr PublicDevmodeKeyword PublicDevmodeKeywords[] = {
    {"#Color", DM_COLOR},         {"#TTOption", DM_TTOPTION}, {"#ICMMethod", DM_ICMMETHOD},
    {"#ICMIntent", DM_ICMINTENT}, {"#Copies", DM_COPIES},     {"#Scale", DM_SCALE},
};

// An unknown keyword gives 0, so or-ing the result into dmFields changes nothing.
DWORD FieldBit(std::string_view keyword) {
  for (const PublicDevmodeKeyword& row : PublicDevmodeKeywords)
    if (keyword == row.keyword) return row.field_bit;
  return 0;
}

}  // namespace

// Null for every keyword but "$UIStaple" and "$UIPunch", so the answer also tells whether a
// keyword is one of the mixed-size pair.
const char* MixSizeFeatureOf(const char* keyword) {
  const MixSizeKeyword* row = FindMixSize(keyword);
  return row ? row->feature : nullptr;
}

pscommon::PrinterDataSource FeatureModel::DataSource() const { return impl_->source; }

bool FeatureModel::IsNumberKeyword(const char* keyword) const {
  for (const char* number : kNumberKeywords)
    if (Is(number, keyword)) return true;
  return false;
}

// ---------------------------------------------------------------- the public DEVMODE

LONG FeatureModel::GetPublicDevmodeIndex(const char* keyword) const {
  const DEVMODEW* dm = impl_->public_devmode;
  // Without a DEVMODE every keyword reads as 0, the first option of a list.
  if (!dm) return 0;
  const std::string_view k(keyword);
  if (k == "#Color") return dm->dmColor == DMCOLOR_COLOR ? 1 : 0;
  if (k == "#TTOption") return dm->dmTTOption == DMTT_DOWNLOAD ? 1 : 0;
  // The field counts from 1 and the item from 0: a dmICMMethod of 3 is index 2. A value outside 2
  // to 4, such as a method defined by a driver, shows as index 0. dmICMIntent is mapped the same
  // way.
  if (k == "#ICMMethod") return dm->dmICMMethod >= 2 && dm->dmICMMethod <= 4 ? static_cast<LONG>(dm->dmICMMethod) - 1 : 0;
  if (k == "#ICMIntent") return dm->dmICMIntent >= 1 && dm->dmICMIntent <= 4 ? static_cast<LONG>(dm->dmICMIntent) - 1 : 0;
  // Copies and scale are numbers, not list positions, and pass through unshifted.
  if (k == "#Copies") return dm->dmCopies;
  if (k == "#Scale") return dm->dmScale;
  return 0;
}

void FeatureModel::SetPublicDevmodeField(const char* keyword, LONG index) {
  DEVMODEW* dm = impl_->public_devmode;
  if (!dm) return;
  const std::string_view k(keyword);
  // The inverse of GetPublicDevmodeIndex. The two must change together, since an item is loaded
  // through one and stored through the other.
  if (k == "#Color") dm->dmColor = index == 1 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  else if (k == "#TTOption") dm->dmTTOption = index == 1 ? DMTT_DOWNLOAD : DMTT_SUBDEV;
  else if (k == "#ICMMethod") dm->dmICMMethod = static_cast<DWORD>(index + 1);
  else if (k == "#ICMIntent") dm->dmICMIntent = static_cast<DWORD>(index + 1);
  else if (k == "#Copies") dm->dmCopies = static_cast<short>(index);
  else if (k == "#Scale") dm->dmScale = static_cast<short>(index);
  // The host takes a public field only when its bit says it is there.
  dm->dmFields |= FieldBit(k);
}

// ---------------------------------------------------------------- reading

bool FeatureModel::GetSelectedOption(const char* keyword, char* buffer, std::size_t size) {
  // Answers from the item's selection in the model, not from the host or the DEVMODE, so it sees a
  // choice as soon as Sel is set. It fails, with the buffer untouched, for an item without an
  // option list or an option that does not fit with its terminator.
  const OPTITEM* item = FindItemByKeyword(keyword);
  const KeywordInfo* info = FindKeywordInfo(keyword);
  if (!item || !info || !buffer) return false;
  const char* option = info->options.At(item->Sel);
  if (!option || std::strlen(option) >= size) return false;
  std::memcpy(buffer, option, std::strlen(option) + 1);
  return true;
}

bool FeatureModel::GetSelectedIndex(const char* keyword, LONG* number) {
  const OPTITEM* item = FindItemByKeyword(keyword);
  // Sel is the position in the option list for a list item and the number itself for an up-down
  // item, so the caller must know which kind the keyword has.
  if (!item || !number) return false;
  *number = item->Sel;
  return true;
}

bool FeatureModel::GetSelectedText(const char* keyword, const WCHAR** text) {
  const OPTITEM* item = FindItemByKeyword(keyword);
  // The caller gets a pointer to the item's own buffer, not a copy: a later SetTextSelection or
  // RestoreSnapshot changes the text it sees.
  if (!item || !item->pSel || !text) return false;
  *text = item->pSel;
  return true;
}

bool FeatureModel::GetSavedText(const char* keyword, WCHAR* buffer, std::size_t chars) {
  const OPTITEM* item = FindSavedItem(keyword);
  if (!item || !item->pSel || !buffer || chars == 0) return false;
  std::size_t i = 0;
  // A saved text that is too long is cut to chars - 1 characters and still ended with a null,
  // where GetSelectedOption would refuse.
  for (; i + 1 < chars && item->pSel[i]; ++i) buffer[i] = item->pSel[i];
  buffer[i] = 0;
  return true;
}

bool FeatureModel::GetCoreOption(const char* keyword, char* buffer, std::size_t size, std::size_t* needed) {
  if (!keyword || !buffer) return false;
  char request[256] = {};
  const std::size_t length = std::strlen(keyword);
  // The request is a list of one keyword, closed by a second null: "%Color" would take 6 + 2 = 8
  // bytes. Both nulls come from the zeroed array, so only the name is copied.
  if (length + 2 > sizeof request) return false;
  std::memcpy(request, keyword, length);
  char answer[kListBytes] = {};
  DWORD answer_needed = 0;
  if (core_->GetOptions(obj_, 0, request, static_cast<DWORD>(length + 2), answer, sizeof answer, &answer_needed) < 0)
    return false;
  const pscommon::StringList pairs(answer);
  // The answer pairs the keyword with its option, so fewer than two strings means that the host
  // gave no option.
  if (pairs.Count() < 2) return false;
  const char* option = pairs.At(1);
  const std::size_t option_length = std::strlen(option);
  // An option that does not fit leaves the buffer as it was and puts its length, without the
  // terminator, in `needed`, while the result is still true. The callers in this file hand in
  // zeroed buffers, so they then see an empty option.
  if (option_length < size) std::memcpy(buffer, option, option_length + 1);
  else if (needed) *needed = option_length;
  return true;
}

LONG FeatureModel::GetCoreSelection(const char* keyword) {
  // The storage device is not asked of the host's options. A read that fails counts as not
  // installed, and the first such error is kept for ReadError, so that the sheet can tell a
  // missing device from an unanswered question.
  if (Is(keyword, "KVHardDisk")) {
    bool installed = false;
    if (!pscommon::ReadStorageInstalled(printer_, impl_->private_part, &installed) && !impl_->read_error)
      impl_->read_error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
    return installed ? 1 : 0;
  }
  char option[256] = {};
  if (!GetCoreOption(keyword, option, sizeof option, nullptr)) return 0;
  const KeywordInfo* info = FindKeywordInfo(keyword);
  // A feature without an option list is a number that the host gives as text: "3" becomes 3. With
  // a list, an option that is not in it selects the first entry.
  if (!info || info->options.Count() == 0) return std::atol(option);
  const int at = info->options.IndexOf(option);
  return at < 0 ? 0 : at;
}

bool FeatureModel::IsHardDiskInstalled() { return GetCoreSelection("KVHardDisk") != 0; }

bool FeatureModel::HasConfigOverride(const char* keyword) const {
  // While the configuration is incomplete, every keyword counts as fixed, since what it would have
  // said about this one is not known. FixupAfterLoad asks config.Find itself and so is not bound
  // by this.
  return keyword && (impl_->config.Incomplete() || impl_->config.Find(keyword) != nullptr);
}

bool FeatureModel::IsMetafileSpooling() {
  char option[16] = {};
  // Reads the item and not the host, so a choice made in the sheet counts at once.
  return features_.Contains("%MetafileSpooling") && GetSelectedOption("%MetafileSpooling", option, sizeof option) &&
         Is(option, "True");
}

bool FeatureModel::IsMixSizedStapleDocument() {
  bool on = false;
  return impl_->values && impl_->values->GetFlag("$MixSizedStapleDocument", &on) && on;
}

bool FeatureModel::IsMixSizedPunchDocument() {
  bool on = false;
  return impl_->values && impl_->values->GetFlag("$MixSizedPunchDocument", &on) && on;
}

LONG FeatureModel::GetPluginSelection(const char* keyword) {
  // Works out an item's Sel from the stored value. What it reads depends on m.source and the
  // private part, and GetDefaultOption and GetDefaultNumber rely on that: they switch both to
  // defaults and call this same method. A text value that is not in the option list gives index 0.
  Impl& m = *impl_;
  const KeywordInfo* info = FindKeywordInfo(keyword);
  // Taken before the test of m.values, because this switch lives in printer data and can be read
  // without a private part.
  if (Is(keyword, "$MailNotify")) {
    const char* value = m.store.IsMailNotifyEnabled(m.source) ? "True" : "False";
    return info ? std::max(0, info->options.IndexOf(value)) : 0;
  }
  // These two have no stored value of their own. GetUIValue derives it from the host's finishing
  // option and the document flag.
  if (Is(keyword, "$UIStaple") || Is(keyword, "$UIPunch")) {
    char value[64] = {};
    const bool read = Is(keyword, "$UIStaple") ? GetUIStapleValue(value, sizeof value)
                                               : GetUIPunchValue(value, sizeof value);
    if (!read || !info) return 0;
    return std::max(0, info->options.IndexOf(value));
  }
  if (!m.values) return 0;
  if (!pscommon::FindDevmodeKeyword(keyword)) {
    PS_LOG(Error, "FeatureModel", "Invalid Feature Keyword [%s].\n", keyword);
    return 0;
  }
  // For these the result is the value itself, not a position in a list.
  if (IsNumberKeyword(keyword)) {
    std::int32_t number = 0;
    if (!m.values->Get(keyword, KeywordValueType::Long, &number, sizeof number)) {
      PS_LOG(Error, "FeatureModel", "Failed in getting plugin value.");
      return 0;
    }
    return number;
  }
  char value[kTextChars] = {};
  if (!m.values->Get(keyword, KeywordValueType::Text, value, sizeof value)) {
    PS_LOG(Error, "FeatureModel", "Failed in getting plugin value.");
    return 0;
  }
  return info ? std::max(0, info->options.IndexOf(value)) : 0;
}

bool FeatureModel::GetTextValue(const char* keyword, WCHAR* buffer, std::size_t chars) {
  Impl& m = *impl_;
  if (!buffer || chars == 0) return false;
  const DWORD bytes = static_cast<DWORD>(chars * sizeof(WCHAR));
  if (Is(keyword, "$MailAddress")) return m.store.GetMailAddress(buffer, bytes, m.source);
  if (Is(keyword, "$StoredJobUserId")) return m.store.GetSecurePrintUserName(buffer, bytes, m.source);
  // The PIN is read into a local buffer first, because the printer's capability decides its form.
  // With scrambled secrets it is unscrambled into the caller's buffer, else copied as it stands. A
  // plain PIN that does not fit is refused rather than cut, since a shortened PIN would be a
  // different one.
  if (Is(keyword, "$StoredJobPassword")) {
    WCHAR stored[kTextChars] = {};
    if (!m.store.GetSecurePrintPin(stored, sizeof stored, m.source)) return false;
    if (!m.store.HasCapability(pscommon::kCapabilityScrambledSecrets)) {
      const std::size_t length = std::u16string_view(stored).size();
      if (length >= chars) return false;
      std::memcpy(buffer, stored, (length + 1) * sizeof(WCHAR));
      return true;
    }
    return pscommon::UnscrambleStringW(stored, buffer, chars);
  }
  if (!m.values) return false;
  if (!pscommon::FindDevmodeKeyword(keyword)) {
    PS_LOG(Error, "FeatureModel", "Invalid Feature Keyword [%s].\n", keyword);
    return false;
  }
  return m.values->Get(keyword, KeywordValueType::WideText, buffer, bytes);
}

// ---------------------------------------------------------------- mixed-size finishing

bool FeatureModel::MixSizeCondition(int* paper_class, char (&orientation)[32]) {
  // A page size that cannot be read falls into class 2 with all the sizes other than A3. Only an
  // unreadable orientation makes the condition fail.
  char paper[64] = {};
  *paper_class = GetSelectedOption("PageSize", paper, sizeof paper) && Is(paper, "A3") ? 1 : 2;
  return GetSelectedOption("%Orientation", orientation, sizeof orientation);
}

const char* FeatureModel::MapMixOption(const char* ui_keyword, const char* value, bool to_device, char* buffer,
                                       std::size_t size) {
  // The result is either `value` itself or `buffer`, so both must live as long as the result is
  // used. Whatever has no mapping comes back unchanged, which lets callers pass every option
  // through here.
  const bool staple = Is(ui_keyword, "$UIStaple");
  if (!staple && !Is(ui_keyword, "$UIPunch")) return value;
  // Toward the device only the mixed values are translated. "None" or a plain device option is
  // already what the host takes.
  if (to_device && !(staple ? Is(value, "MixStapleSingle") || Is(value, "MixStapleDouble") : Is(value, "MixPunch")))
    return value;
  int paper_class = 0;
  char orientation[32] = {};
  if (!MixSizeCondition(&paper_class, orientation)) {
    PS_LOG(Error, "FeatureModel", "getMixSizeCondition Failed.");
    return value;
  }
  const std::span<const MixSizeRow> rows = staple ? std::span<const MixSizeRow>(MixSizeStapleTable) : MixSizePunchTable;
  // For "MixStapleDouble" in landscape, to_device gives "LeftDoubleLand" on A3 and "TopDoubleLand"
  // on any other size. In the other direction "TopDoubleLand" on A4 landscape gives
  // "MixStapleDouble", but on A3 landscape no row matches and it stays as it is.
  for (const MixSizeRow& row : rows) {
    if (row.paper_class != paper_class || !Is(row.orientation, orientation)) continue;
    const char* from = to_device ? row.ui_value : row.device_option;
    const char* to = to_device ? row.device_option : row.ui_value;
    if (Is(from, value) && std::strlen(to) < size) {
      std::memcpy(buffer, to, std::strlen(to) + 1);
      return buffer;
    }
  }
  return value;
}

bool FeatureModel::GetUIValue(const char* ui_keyword, char* buffer, std::size_t size) {
  Impl& m = *impl_;
  const MixSizeKeyword* row = FindMixSize(ui_keyword);
  if (!row) return false;
  char value[64] = {};
  // ChooseDataSource does not return Defaults, so once the model is initialised this source means
  // that a DefaultsSource is in force and the PPD's default is wanted. Before that the host's
  // current option is read, whatever m.source holds.
  if (m.initialised && m.source == PrinterDataSource::Defaults) {
    DWORD type = 0;
    DWORD needed = 0;
    if (core_->GetFeatureAttribute(obj_, 0, row->feature, "DefaultOption", &type, reinterpret_cast<PBYTE>(value),
                                   sizeof value - 1, &needed) < 0)
      return false;
  } else if (!GetCoreOption(row->feature, value, 32, nullptr)) {
    return false;
  }
  bool mixed = false;
  const char* shown = value;
  char mapped[64] = {};
  // The flag comes from the private part. While a DefaultsPart is active it is therefore the
  // default flag, which matches the default option read above.
  if (m.values && m.values->GetFlag(row->document_flag, &mixed) && mixed)
    shown = MapMixOption(ui_keyword, value, false, mapped, sizeof mapped);
  if (std::strlen(shown) >= size) return false;
  std::memcpy(buffer, shown, std::strlen(shown) + 1);
  return true;
}

bool FeatureModel::SelectUIStaple(const char* option) {
  Impl& m = *impl_;
  if (!m.values) return false;
  // On A4 portrait "MixStapleDouble" sets the document flag and selects "LeftDoublePort" in
  // "KVStaple". Choosing "LeftDoublePort" directly selects the same device option but clears the
  // flag, and GetUIValue then shows it unmapped.
  const bool mixed = Is(option, "MixStapleSingle") || Is(option, "MixStapleDouble");
  // The flags are written before SelectOption, which computes every state again and would
  // otherwise do so with the flags of the previous choice.
  if (!m.values->SetNumber("$MixSizedStapleDocument", mixed ? 1 : 0) ||
      !m.values->SetFlag("$StapleNotificationForVigil", !Is(option, "None")))
    return false;
  char mapped[64] = {};
  return SelectOption("KVStaple", MapMixOption("$UIStaple", option, true, mapped, sizeof mapped));
}

bool FeatureModel::SelectUIPunch(const char* option) {
  Impl& m = *impl_;
  // As for stapling, the flag goes in before "KVPunch" is selected, and a failure to write it
  // leaves the host's option alone.
  if (!m.values || !m.values->SetNumber("$MixSizedPunchDocument", Is(option, "MixPunch") ? 1 : 0)) return false;
  char mapped[64] = {};
  return SelectOption("KVPunch", MapMixOption("$UIPunch", option, true, mapped, sizeof mapped));
}

// ---------------------------------------------------------------- writing

bool FeatureModel::StorePluginOption(const char* keyword, const char* option) {
  Impl& m = *impl_;
  // Nothing is written here: the item's selection carries the choice until SavePrinterDataItems
  // puts it in printer data.
  if (Is(keyword, "$MailNotify")) return true;
  // Selecting one of the UI keywords ends in SelectOption on the host's feature, so storing it can
  // bring further changes and a computing of states with it.
  if (Is(keyword, "$UIStaple")) return SelectUIStaple(option);
  if (Is(keyword, "$UIPunch")) return SelectUIPunch(option);
  if (!m.values || !m.values->Set(keyword, KeywordValueType::Text, option)) {
    PS_LOG(Error, "FeatureModel", "Invalid Feature Keyword [%s].\n", keyword);
    return false;
  }
  return true;
}

bool FeatureModel::StoreOption(const char* keyword, const char* option) {
  if (keyword[0] == '#') {
    // A field with an option list is given the option's index, one without is given the number in
    // the text, so "2" for "#Copies" stores 2.
    const KeywordInfo* info = FindKeywordInfo(keyword);
    SetPublicDevmodeField(keyword, info ? std::max(0, info->options.IndexOf(option)) : std::atol(option));
    return true;
  }
  if (keyword[0] == '$') return StorePluginOption(keyword, option);
  // A host feature: the pair as a two-string request. The host's answer on
  // conflicts is the rules' matter.
  char request[512] = {};
  const std::size_t k = std::strlen(keyword);
  const std::size_t o = std::strlen(option);
  // The request is the keyword, a null, the option and two nulls: "%PagePerSheet" with "1" takes
  // 13 + 1 + 3 = 17 bytes. The zeroed array supplies the nulls.
  if (k + o + 3 > sizeof request) return false;
  std::memcpy(request, keyword, k);
  std::memcpy(request + k + 1, option, o);
  DWORD result = 0;
  (void)core_->SetOptions(obj_, SETOPTIONS_FLAG_KEEP_CONFLICT, request, static_cast<DWORD>(k + o + 3), &result);
  return true;
}

bool FeatureModel::StoreValue(const char* keyword, const OPTITEM& item) {
  Impl& m = *impl_;
  // The item's control decides how its value is read: an up-down control holds a number in Sel, an
  // edit box a text in pSel, and anything else an index into the keyword's option list. An item
  // without a type has nothing to store and counts as done.
  const OPTTYPE* type = item.pOptType;
  if (!type) return true;
  if (type->Type == TVOT_UDARROW) {
    if (keyword[0] == '$') {
      if (!m.values || !m.values->SetNumber(keyword, item.Sel)) {
        PS_LOG(Error, "FeatureModel", "Invalid Feature Keyword [%s].\n", keyword);
        return false;
      }
      return true;
    }
    if (keyword[0] == '#') {
      SetPublicDevmodeField(keyword, item.Sel);
      return true;
    }
    char number[16];
    // The host takes its numbers as option text, so a level of 3 is sent as "3".
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(item.Sel));
    return StoreOption(keyword, number);
  }
  if (type->Type == TVOT_EDITBOX) {
    // Only the texts of the private part are written here. Those in printer data are reported as
    // done, because SavePrinterDataItems writes them later.
    if (keyword[0] != '$' || IsPrinterDataText(keyword) || !item.pSel) return true;
    return m.values && m.values->Set(keyword, KeywordValueType::WideText, item.pSel);
  }
  const KeywordInfo* info = FindKeywordInfo(keyword);
  const char* option = info ? info->options.At(item.Sel) : nullptr;
  // An item without option keywords, or with a selection that matches none, fails instead of
  // storing a guess.
  return option && StoreOption(keyword, option);
}

bool FeatureModel::ApplyOption(const char* keyword, const char* option) {
  OPTITEM* item = FindItemByKeyword(keyword);
  const KeywordInfo* info = FindKeywordInfo(keyword);
  if (!item || !info) {
    PS_LOG(Error, "FeatureModel", "There is not corresponding OPTITEM or KeywordInfo.");
    return false;
  }
  const int at = info->options.IndexOf(option);
  if (at < 0) {
    PS_LOG(Error, "FeatureModel", "There is not corresponding option keyword.");
    return false;
  }
  // The value is stored first, so a failed store leaves the item's selection and flags as they
  // were. Whether the option is constrained is not asked here; that test belongs to SelectOption.
  if (!StoreOption(keyword, option)) return false;
  item->Flags |= OPTIF_CHANGED | OPTIF_CHANGEONCE;
  item->Sel = at;
  return true;
}

bool FeatureModel::SetNumericSelection(const char* keyword, LONG number) {
  OPTITEM* item = FindItemByKeyword(keyword);
  if (!item) {
    PS_LOG(Error, "FeatureModel", "There is not corresponding OPTITEM.");
    return false;
  }
  // The item is changed before the store, unlike in ApplyOption, because StoreValue takes the
  // number from the item.
  item->Flags |= OPTIF_CHANGED | OPTIF_CHANGEONCE;
  item->Sel = number;
  return StoreValue(keyword, *item);
}

bool FeatureModel::SetTextSelection(const char* keyword, const WCHAR* text) {
  OPTITEM* item = FindItemByKeyword(keyword);
  if (!item || !item->pSel || !item->pOptType || !text) {
    PS_LOG(Error, "FeatureModel", "There is not corresponding OPTITEM.");
    return false;
  }
  // The second parameter's IconID is read as the buffer's size in bytes, terminator included. With
  // 64 there are 32 characters, so a text of 31 is taken and one of 32 refused before anything is
  // written.
  const std::size_t chars = item->pOptType->pOptParam[1].IconID / sizeof(WCHAR);
  const std::size_t length = std::u16string_view(text).size();
  if (chars == 0 || length >= chars) return false;
  std::memcpy(item->pSel, text, (length + 1) * sizeof(WCHAR));
  item->Flags |= OPTIF_CHANGED | OPTIF_CHANGEONCE;
  return StoreValue(keyword, *item);
}

// ---------------------------------------------------------------- defaults

namespace {

// The private part with the library's defaults for as long as it lives,
// then back as it was.
class DefaultsPart {
 public:
  // The defaults are written over the live private part, so the readers find them without knowing
  // of it. If either step fails, the old bytes go back at once and active() is false. The caller
  // must test it before reading.
  DefaultsPart(std::span<std::uint8_t> part, const pscommon::PrinterDataStore& store) : part_(part) {
    if (part_.size() < pscommon::kPrivateDevmodeSize) return;
    std::memcpy(saved_, part_.data(), sizeof saved_);
    active_ = pscommon::InitPrivateDevmode(part_) && pscommon::SetDefaultSpecifyDocName(store, part_);
    if (!active_) std::memcpy(part_.data(), saved_, sizeof saved_);
  }
  ~DefaultsPart() {
    // Anything written to the private part while this object lives is lost here, so it may only
    // surround reads.
    if (active_) std::memcpy(part_.data(), saved_, sizeof saved_);
  }
  bool active() const { return active_; }

 private:
  std::span<std::uint8_t> part_;
  std::uint8_t saved_[pscommon::kPrivateDevmodeSize] = {};
  bool active_ = false;
};

// The data source switched to the built-in defaults for a while.
class DefaultsSource {
 public:
  // The old source is copied before the switch, and the destructor puts it back on every way out,
  // including the early returns of the default getters.
  explicit DefaultsSource(PrinterDataSource& source) : source_(source), was_(source) {
    source = PrinterDataSource::Defaults;
  }
  ~DefaultsSource() { source_ = was_; }

 private:
  PrinterDataSource& source_;
  PrinterDataSource was_;
};

}  // namespace

bool FeatureModel::GetDefaultOption(const char* keyword, char* buffer, std::size_t* size) {
  Impl& m = *impl_;
  // The '!' items belong to the pages alone and have no stored default.
  if (!keyword || !buffer || !size || keyword[0] == '!') return false;
  const DefaultsSource source(m.source);
  const CoreDefault* row = FindCoreDefault(keyword);
  std::string option;
  if (IsPrinterFeatureKeyword(keyword)) {
    if (row && row->option) {
      option = row->option;
    } else {
      char value[65] = {};
      DWORD type = 0;
      DWORD needed = 0;
      if (core_->GetFeatureAttribute(obj_, 0, keyword, "DefaultOption", &type, reinterpret_cast<PBYTE>(value),
                                     sizeof value - 1, &needed) < 0)
        return false;
      option = value;
    }
    // A colour correction of "None" means "Perceptual" to an expert.
    char mode[16] = {};
    if (Is(keyword, "KVRGBCorrection") && option == "None" && GetSelectedOption("$GraphicsMode", mode, sizeof mode) &&
        Is(mode, "Expert"))
      option = "Perceptual";
  } else if (keyword[0] == '%' || keyword[0] == '#') {
    if (!row || !row->option) return false;
    option = row->option;
  } else {
    // The default comes through the ordinary reader while the part holds the defaults. The option
    // must be fetched before this block ends, because the user's values then return.
    const DefaultsPart part(m.private_part, m.store);
    if (!part.active()) return false;
    const KeywordInfo* info = FindKeywordInfo(keyword);
    const char* at = info ? info->options.At(GetPluginSelection(keyword)) : nullptr;
    if (!at) return false;
    option = at;
  }
  // `size` goes in as the buffer's size and comes out with two meanings. For "Portrait", 8
  // characters, a buffer of 8 fails and gives 9, the size needed with the terminator, while a
  // buffer of 9 succeeds and gives 8, the length without it. The earlier failures leave `size`
  // alone.
  if (option.size() >= *size) {
    *size = static_cast<std::size_t>(option.size() + 1);
    return false;
  }
  std::memcpy(buffer, option.c_str(), option.size() + 1);
  *size = option.size();
  return true;
}

bool FeatureModel::GetDefaultNumber(const char* keyword, LONG* number) {
  Impl& m = *impl_;
  if (!keyword || !number) return false;
  const DefaultsSource source(m.source);
  if (IsPrinterFeatureKeyword(keyword)) {
    char value[65] = {};
    DWORD type = 0;
    DWORD needed = 0;
    if (core_->GetFeatureAttribute(obj_, 0, keyword, "DefaultOption", &type, reinterpret_cast<PBYTE>(value),
                                   sizeof value - 1, &needed) < 0)
      return false;
    *number = std::atol(value);
    return true;
  }
  if (keyword[0] == '$') {
    const DefaultsPart part(m.private_part, m.store);
    if (!part.active()) return false;
    *number = GetPluginSelection(keyword);
    return true;
  }
  // "#Copies" gives 1, "#Scale" 100 and "%OutputPSLevel" 3. For a keyword without a number row,
  // `number` keeps what the caller put there, so it should be set beforehand.
  if (const CoreDefault* row = FindCoreDefault(keyword); row && !row->option) *number = row->number;
  return true;
}

bool FeatureModel::GetDefaultText(const char* keyword, WCHAR* buffer, std::size_t chars) {
  Impl& m = *impl_;
  if (IsPrinterFeatureKeyword(keyword)) return true;
  if (!keyword || keyword[0] != '$') return false;
  const DefaultsSource source(m.source);
  const DefaultsPart part(m.private_part, m.store);
  // Both guards are still alive while the text is read, so a text in the private part and one in
  // printer data each come from their defaults.
  return part.active() && GetTextValue(keyword, buffer, chars);
}

// ---------------------------------------------------------------- the whole model

void FeatureModel::SetInitialSelection(std::size_t index) {
  Impl& m = *impl_;
  OPTITEM& item = m.items[index];
  const char* keyword = m.infos[index].keyword;
  // These items have no stored value to load. CommitAll skips the same ones, so they are not
  // written either.
  if (!keyword || keyword[0] == '\0' || keyword[0] == '!' || Is(keyword, "$FeatureNone")) return;
  if (keyword[0] == '#') {
    item.Sel = GetPublicDevmodeIndex(keyword);
  } else if (keyword[0] != '$') {
    item.Sel = GetCoreSelection(keyword);
  } else if (!IsPluginTextKeyword(keyword)) {
    if (item.pOptType && item.pOptType->Type == TVOT_EDITBOX) {
      (void)GetTextValue(keyword, item.pSel, item.pOptType->pOptParam[1].IconID / sizeof(WCHAR));
    } else {
      item.Sel = GetPluginSelection(keyword);
    }
  }
}

void FeatureModel::Initialize(HWND owner, DWORD sheet_flags, bool newer_system) {
  Impl& m = *impl_;
  // A second call would load the texts again over what the user has typed since.
  if (m.initialised) return;
  m.owner = owner;
  // The source comes before the loop, since GetTextValue and GetPluginSelection read printer data
  // through it.
  m.source = ChooseDataSource(owner, sheet_flags, newer_system);
  for (std::size_t i = 0; i < m.infos.size(); ++i) {
    const char* keyword = m.infos[i].keyword;
    if (!IsPluginTextKeyword(keyword)) continue;
    OPTITEM& item = m.items[i];
    if (Is(keyword, "$MailNotify")) {
      item.Sel = GetPluginSelection(keyword);
    } else if (item.pSel && item.pOptType) {
      (void)GetTextValue(keyword, item.pSel, item.pOptType->pOptParam[1].IconID / sizeof(WCHAR));
    }
  }
  FixupAfterLoad();
  ApplyConfigDisplayStates();
  // Set last: from here on GetUIValue honours the defaults source and SavePrinterDataItems writes,
  // which it must not do before the items hold loaded values.
  m.initialised = true;
}

// Printer data when the plug-ins' own processing is off; the
// administrator's defaults for the printers folder's defaults sheet; else
// the user's values.
PrinterDataSource FeatureModel::ChooseDataSource(HWND owner, DWORD sheet_flags, bool newer_system) {
  Impl& m = *impl_;
  if (m.store.IsPSFeatureDisabled(0)) return PrinterDataSource::PrinterData;
  PRINTER_INFO_2W* info = pscommon::GetPrinterInfo2(printer_);
  // The printer's name points into `info`, so the block is freed only after the origin is known.
  // Without the block the origin is judged with a null name.
  const SheetOrigin origin = GetSheetOrigin(owner, info ? info->pPrinterName : nullptr, newer_system, sheet_flags);
  if (info) pscommon::FreePrinterInfo(info);
  return origin == SheetOrigin::PrintingDefaults ? PrinterDataSource::AdminDefault : PrinterDataSource::User;
}

void FeatureModel::SaveSnapshot() {
  Impl& m = *impl_;
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    const OPTITEM& item = m.items[i];
    // The saved array runs parallel to the items, entry by entry, and each edit box in it has a
    // text buffer of its own. The characters are copied and not the pointer, or later typing would
    // change the snapshot too.
    OPTITEM& saved = m.saved[i];
    if (!item.pOptType) continue;
    saved.Flags = item.Flags;
    if (item.pOptType->Type == TVOT_EDITBOX) {
      const std::size_t chars = item.pOptType->pOptParam[1].IconID / sizeof(WCHAR);
      if (item.pSel && saved.pSel && chars > 0) std::memcpy(saved.pSel, item.pSel, chars * sizeof(WCHAR));
    } else {
      saved.Sel = item.Sel;
    }
  }
}

void FeatureModel::RestoreSnapshot() {
  Impl& m = *impl_;
  // Stays set through the commit and the computing of states, and is cleared only when both are
  // done.
  m.restoring = true;
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    OPTITEM& item = m.items[i];
    const OPTITEM& saved = m.saved[i];
    if (!item.pOptType) continue;
    item.Flags = saved.Flags;
    if (item.pOptType->Type == TVOT_EDITBOX) {
      const std::size_t chars = item.pOptType->pOptParam[1].IconID / sizeof(WCHAR);
      if (item.pSel && saved.pSel && chars > 0) std::memcpy(item.pSel, saved.pSel, chars * sizeof(WCHAR));
    } else {
      item.Sel = saved.Sel;
    }
  }
  // Choices made since the snapshot have already reached the DEVMODE and the host, so restoring
  // the items alone would leave those with the abandoned values.
  CommitAll();
  // The states are worked out while the saved copy is still going back: a
  // state that moves an option does so without a constraint test.
  RefreshAllStates();
  m.restoring = false;
}

void FeatureModel::CommitAll() {
  Impl& m = *impl_;
  // Items are stored in list order, and one that fails does not keep the rest from being stored.
  // Values kept in printer data are not written by this pass.
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    const char* keyword = m.infos[i].keyword;
    if (!keyword || keyword[0] == '\0' || keyword[0] == '!' || Is(keyword, "$FeatureNone")) continue;
    (void)StoreValue(keyword, m.items[i]);
  }
}

void FeatureModel::FixupAfterLoad() {
  Impl& m = *impl_;
  char job_type[32] = {};
  // A job held on the printer needs its storage device, so without one it becomes a normal job,
  // unless the configuration names "$JobType".
  if (GetSelectedOption("$JobType", job_type, sizeof job_type) && !Is(job_type, "Normal") && !IsHardDiskInstalled() &&
      !m.config.Find("$JobType"))
    (void)ApplyOption("$JobType", "Normal");
  // A job type the printer does not offer (a delayed job where it takes no
  // start time) shows as a normal job: so it is kept.
  char held[32] = {};
  // The stored text is read here and not the item's selection, because a value missing from the
  // option list already shows as index 0. ApplyOption then brings the private part into line with
  // what is shown.
  if (m.values && m.values->Get("$JobType", KeywordValueType::Text, held, sizeof held - 1) &&
      !pscommon::OffersJobType(m.store, held) && !m.config.Find("$JobType"))
    (void)ApplyOption("$JobType", "Normal");

  char output[128] = {};
  // If the host does not answer, the flags are left as they are: an unknown finisher is not
  // treated as a missing one.
  if (GetCoreOption("KVOutputOptions", output, sizeof output, nullptr)) {
    static constexpr const char* kFinishers[] = {"Finisher2Holes", "Finisher3Holes", "Finisher",
                                                 "OffsetCatchTrayFinisher", "Finisher2and4Holes"};
    bool finisher = false;
    for (const char* name : kFinishers) finisher = finisher || Is(output, name);
    // Without a finisher from the list, a flag left over from another setup would make GetUIValue
    // translate the host's option into a mixed value.
    if (!finisher && m.values) {
      for (const char* flag : {"$MixSizedStapleDocument", "$MixSizedPunchDocument"}) {
        bool on = false;
        if (m.values->GetFlag(flag, &on) && on) (void)m.values->SetFlag(flag, false);
      }
    }
  }

  // With job accounting on, pages go front to back.
  char order[32] = {};
  if (GetSelectedOption("%PageOrder", order, sizeof order) && Is(order, "BackToFront") &&
      m.store.IsJobAccountingEnabled(PrinterDataSource::PrinterData) && IsJobAccountingComponentAvailable(printer_))
    (void)ApplyOption("%PageOrder", "FrontToBack");
}

DWORD FeatureModel::ReadError() const {
  const Impl& m = *impl_;
  // The model's store is asked first, then the holder, then the error GetCoreSelection kept. A
  // failure that left no code is given as ERROR_READ_FAULT, so that 0 always means that no read
  // failed.
  if (m.store.ReadFailed()) return m.store.ReadError() ? m.store.ReadError() : ERROR_READ_FAULT;
  if (m.holder.Get() && m.holder->ReadFailed()) return m.holder->ReadError() ? m.holder->ReadError() : ERROR_READ_FAULT;
  return m.read_error;
}

bool FeatureModel::SavePrinterDataItems() {
  Impl& m = *impl_;
  // Values never loaded are not the user's: writing them would replace
  // what the printer keeps with empty items.
  if (!m.initialised) return true;
  // The first write that fails, or read it depends on; every other item is
  // still written, and OK may try again.
  DWORD error = ERROR_SUCCESS;
  // A store of the save's own: a read its writes need (the identity that
  // names the user's key) that fails is this OK's failure to keep them, not
  // a failure of what the sheet shows.
  const pscommon::PrinterDataStore store(printer_);
  auto written = [&error](bool done) {
    // Only the first failure is kept. A write that fails without setting an error still counts, as
    // ERROR_WRITE_FAULT.
    if (!done && error == ERROR_SUCCESS) error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
  };
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    const char* keyword = m.infos[i].keyword;
    const OPTITEM& item = m.items[i];
    // Cleared for each item, so that an error left by an earlier call is not taken for the reason
    // this write failed.
    SetLastError(ERROR_SUCCESS);
    if (Is(keyword, "$MailNotify")) {
      char option[16] = {};
      // A selection that cannot be read is written as off.
      written(store.SetMailNotifyEnabled(GetSelectedOption(keyword, option, sizeof option) && Is(option, "True"),
                                           m.source));
    } else if (Is(keyword, "$MailAddress") && item.pSel) {
      written(store.SetMailAddress(item.pSel, m.source));
    } else if (Is(keyword, "$StoredJobUserId") && item.pSel) {
      written(store.SetSecurePrintUserName(item.pSel, m.source));
    } else if (Is(keyword, "$StoredJobPassword") && item.pSel) {
      // In the printer's form, whether it takes the PIN scrambled read
      // afresh for every OK: never kept in clear for want of that answer.
      written(pscommon::KeepStoredJobPin(store, item.pSel, m.source) == pscommon::PinKeeping::Kept);
    }
  }
  if (error == ERROR_SUCCESS) return true;
  // Set again at the end, because the writes after the first failure have changed the last error
  // since.
  SetLastError(error);
  return false;
}

}  // namespace tamsui
