// The feature model: its features and its option tree.
#include "features/feature_model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "features/model_state.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/job/stored_job_rules.h"
#include "pscommon/log/log.h"
#include "pscommon/module/memory.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/outside/document_monitor.h"
#include "pscommon/sheet/option_rows.h"
#include "pscommon/sheet/sheet_items.h"

namespace tamsui {
namespace {

using pscommon::sheet::FindOptionRow;
using pscommon::sheet::kDetailsGroupName;
using pscommon::sheet::OptionRowTable;
using pscommon::sheet::RowExtensionKind;
using pscommon::sheet::RowOption;
using pscommon::sheet::RowType;

constexpr DWORD kListBytes = 2048;
// The longest text loaded from a resource; buffers have one more character for the terminator.
constexpr int kNameChars = 255;
// compstui's own text between an extended check box's title and its state.
constexpr ULONG_PTR kCheckBoxSeparator = 64710;
// Text id shown for the host option "*UseFormTrayTable" in place of the host's own name.
constexpr DWORD kAutoSelectText = 21402;

// A UTF-16 text of the host's: `ask`(buffer, size, needed) is asked its
// size, then for the characters it announced, into a buffer with one more
// that the host is not given, so the text always ends within it.
template <typename Ask>
std::u16string ReadHostText(Ask ask) {
  DWORD needed = 0;
  (void)ask(nullptr, 0, &needed);
  // Less than one character means there is no text, and sizes of 64K or more are refused, so a bad
  // answer cannot cause a huge allocation.
  if (needed < sizeof(WCHAR) || needed >= 0x10000) return {};
  // Rounds an odd byte count up. For 10 bytes this gives 5 characters, a buffer of 6 and a second
  // call told 10 bytes; for 11 bytes it gives 6, 7 and 12.
  const DWORD chars = (needed + 1) / sizeof(WCHAR);
  std::vector<WCHAR> buffer(chars + 1, 0);
  if (ask(reinterpret_cast<PBYTE>(buffer.data()), chars * static_cast<DWORD>(sizeof(WCHAR)), &needed) < 0) return {};
  // Building the string from the pointer stops at the first NUL, so the terminator the host
  // counted does not end up in the text.
  return buffer.data();
}

}  // namespace

// The first character tells the two kinds apart: "PageSize" is the host's, "%PageOrder" is the
// plug-in's own. Null and empty keywords, such as those of group headings, are not the host's.
bool IsPrinterFeatureKeyword(const char* keyword) {
  return keyword && keyword[0] != '\0' && std::strchr("!#$%", keyword[0]) == nullptr;
}

// Builds the model in a block from AllocMemory and turns any exception from the constructor into
// null, after freeing the block. The result must go back through Destroy, because a plain delete
// would not match the allocator.
FeatureModel* FeatureModel::Create(IPrintCoreUI2* core, POEMUIOBJ obj, HANDLE printer) {
  if (!core) return nullptr;
  void* block = pscommon::AllocMemory(sizeof(FeatureModel));
  if (!block) return nullptr;
  try {
    return new (block) FeatureModel(core, obj, printer);
  } catch (...) {
    pscommon::FreeMemory(block);
    return nullptr;
  }
}

void FeatureModel::Destroy(FeatureModel* model) {
  if (!model) return;
  // The destructor is called by hand because the object was built with placement new; the block
  // can be freed only after that.
  model->~FeatureModel();
  pscommon::FreeMemory(model);
}

// The feature list has to exist before the items are counted. The items themselves are made later,
// by BuildOptItems, which relies on the count found here.
FeatureModel::FeatureModel(IPrintCoreUI2* core, POEMUIOBJ obj, HANDLE printer)
    : impl_(std::make_unique<Impl>(printer)), core_(core), obj_(obj), printer_(printer) {
  BuildFeatureList();
  CountItems();
}

FeatureModel::~FeatureModel() = default;

void FeatureModel::BuildFeatureList() {
  char all[kListBytes] = {};
  DWORD needed = 0;
  // When the host cannot list its features the model stays empty: no item is counted and every
  // feature reads as unavailable.
  if (core_->EnumFeatures(obj_, 0, all, sizeof all, &needed) < 0) return;
  const pscommon::StringList host(all);
  std::vector<pscommon::sheet::HostFeatureFact> facts;
  for (int i = 0; i < host.Count(); ++i) {
    const char* keyword = host.At(i);
    bool installable = false;
    if (IsPrinterFeatureKeyword(keyword)) {
      // "InstallableOptions" and its terminator, no more.
      char group[19 + 1] = {};
      DWORD type = 0;
      // A failed call counts as not installable. The type is not looked at; the group name alone
      // decides.
      installable = core_->GetFeatureAttribute(obj_, 0, keyword, "OpenGroupType", &type,
                                               reinterpret_cast<PBYTE>(group), sizeof group - 1, &needed) >= 0 &&
                    std::string_view(group) == "InstallableOptions";
    }
    facts.push_back({keyword, installable});
  }
  const pscommon::PrinterDataStore& store = impl_->store;
  pscommon::sheet::PrinterOffers offers;
  offers.capability = [&store](DWORD bits) { return store.HasCapability(bits); };
  offers.colour = IsColorDevice();
  offers.document_monitor = [] { return pscommon::IsVigilInstalled(); };
  // The list holds 2048 bytes; a feature past them gets no item, and the
  // log says which.
  pscommon::sheet::FeatureListSink sink;
  sink.add = [this](const char* keyword) {
    if (!features_.Append(keyword)) PS_LOG(Error, "FeatureModel", "No room for the feature [%s].", keyword);
  };
  sink.listed = [this](const char* keyword) { return features_.Contains(keyword); };
  // Merges the host's features with those the printer offers. The sink both adds to features_ and
  // answers what is already in it, so a decision can depend on features added earlier in the same
  // run.
  pscommon::sheet::BuildFeatureList(facts, offers, sink);
}

// Counts the items below a group heading, going down into nested groups. Rows G(0), a(1), H(1),
// b(2), c(2), d(0), with b absent, give 3 for G: a, H and c. `span` becomes 4, the rows between G
// and d, whether present or not.
int FeatureModel::CountGroupMembers(std::size_t row, std::size_t* span) const {
  const auto rows = OptionRowTable();
  const BYTE level = rows[row].level;
  int present = 0;
  std::size_t at = row + 1;
  while (at < rows.size() && rows[at].level == level + 1) {
    if (rows[at].keyword[0] != '\0') {
      if (features_.Contains(rows[at].keyword)) ++present;
      ++at;
      continue;
    }
    std::size_t nested_span = 0;
    const int nested = CountGroupMembers(at, &nested_span);
    // The extra one is the nested heading itself, which gets an item only if something under it is
    // present.
    if (nested > 0) present += nested + 1;
    at += nested_span + 1;
  }
  *span = at - row - 1;
  return present;
}

// The total must agree with the number of times BuildOptItems calls FillOptItem: the arrays are
// sized by it and the filling loop stops at it.
void FeatureModel::CountItems() {
  int count = features_.Count();
  // "!DefaultButton" has three rows.
  if (features_.Contains("!DefaultButton")) count += 2;
  // The two document flags are features without an item.
  for (const char* flag : {"$MixSizedStapleDocument", "$MixSizedPunchDocument"})
    if (features_.Contains(flag)) --count;
  const auto rows = OptionRowTable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::size_t span = 0;
    // A group heading has no entry in features_, so each one with present members is added here.
    // Nested headings get their own turn in this loop, so the count from inside the call is used
    // only as a yes or no.
    if (rows[i].keyword[0] == '\0' && CountGroupMembers(i, &span) > 0) ++count;
  }
  item_count_ = static_cast<WORD>(count);
}

// Builds the option tree in table order. The three arrays share one index: the item shown, its
// saved copy and its keyword with its options. Building again replaces their contents, so earlier
// pointers into them must not be kept.
POPTITEM FeatureModel::BuildOptItems(PDEVMODEW public_devmode, PVOID private_part, FARPROC tree_callback) {
  Impl& m = *impl_;
  m.public_devmode = public_devmode;
  m.private_part = private_part ? std::span<std::uint8_t>(static_cast<std::uint8_t*>(private_part),
                                                          pscommon::kPrivateDevmodeSize)
                                : std::span<std::uint8_t>();
  // Set up before any item is filled, since FillOptItem ends by setting each item's initial
  // selection.
  m.values.emplace(m.private_part, &m.config, &m.store);
  m.resource_module = pscommon::GetPrinterFunctionModule();
  m.tree_callback = tree_callback;
  m.items.assign(item_count_, OPTITEM{});
  m.saved.assign(item_count_, OPTITEM{});
  m.infos.clear();
  m.infos.resize(item_count_);

  // The host's features without a row of their own.
  pscommon::StringList extras;
  // These features have no row to place them, so they are gathered here and inserted as plain
  // lists into the details group.
  for (int i = 0; i < features_.Count(); ++i)
    if (IsPrinterFeatureKeyword(features_.At(i)) && !FindOptionRow(features_.At(i))) (void)extras.Append(features_.At(i));

  const auto rows = OptionRowTable();
  std::size_t index = 0;
  bool after_details = false;
  BYTE details_level = 0;
  for (std::size_t r = 0; r < rows.size() && index < item_count_;) {
    const OptionRow& row = rows[r];
    if (row.keyword[0] != '\0') {
      if (features_.Contains(row.keyword)) FillOptItem(row, index++);
      ++r;
      continue;
    }
    // Extras go in just before the next heading after the details group, which puts them behind
    // its own direct rows. The flag is then cleared so they are inserted once.
    if (after_details) {
      for (int e = 0; e < extras.Count() && index < item_count_; ++e) {
        // Extras sit one level below the details heading: level 0 gives 1. A level that would
        // reach 5 falls back to 0.
        const BYTE level = details_level + 1 >= 5 ? 0 : static_cast<BYTE>(details_level + 1);
        // The keyword comes from features_ and not from `extras`, which is gone when this function
        // returns.
        const OptionRow extra{features_.Find(extras.At(e)), RowType::List, level, 0, 0, 0, true, {},
                              RowExtensionKind::None, nullptr, nullptr};
        FillOptItem(extra, index++);
      }
      after_details = false;
    }
    std::size_t span = 0;
    if (CountGroupMembers(r, &span) > 0) {
      if (row.name_id == kDetailsGroupName) {
        after_details = true;
        details_level = row.level;
      }
      FillOptItem(row, index++);
      // Steps just past the heading so that its members are visited next. An empty group is
      // skipped whole instead: a span of 4 moves on by 5 rows.
      ++r;
    } else {
      r += span + 1;
    }
  }
  return m.items.data();
}

// OPTITEM fields store bare pointers, so the loaded text is handed to Keep instead of being
// returned from the local buffer. Id 0, or a text that cannot be loaded, gives an empty string.
WCHAR* FeatureModel::NameText(DWORD id) {
  Impl& m = *impl_;
  WCHAR text[kNameChars + 1] = {};
  if (id != 0 && m.resource_module) LoadStringW(m.resource_module, id, text, kNameChars + 1);
  return m.Keep(std::u16string(text));
}

// A null `option` asks for the feature's own name. The callback runs twice, once for the size and
// once for the text.
WCHAR* FeatureModel::HostDisplayName(const char* feature, const char* option) {
  DWORD type = 0;
  return impl_->Keep(ReadHostText([&](PBYTE data, DWORD size, DWORD* needed) {
    return option ? core_->GetOptionAttribute(obj_, 0, feature, option, "DisplayName", &type, data, size, needed)
                  : core_->GetFeatureAttribute(obj_, 0, feature, "DisplayName", &type, data, size, needed);
  }));
}

// Fills the entries at `index` in all three arrays. The order matters: the KeywordRef and name
// first, then the type with its options, then the extension, and last the initial selection.
void FeatureModel::FillOptItem(const OptionRow& row, std::size_t index) {
  Impl& m = *impl_;
  OPTITEM& item = m.items[index];
  item.cbSize = sizeof(OPTITEM);
  item.Level = row.level;
  item.HelpIndex = row.help_index;
  item.Flags = row.shown ? OPTIF_CALLBACK : OPTIF_HIDE;
  // On a printer without colour this row is shown whatever its table entry says.
  if (Is(row.keyword, "KVOutputMode") && !IsColorDevice()) item.Flags = OPTIF_CALLBACK;
  KeywordRef& ref = m.NewRef(row.keyword);
  // This is the link back from an item to its keyword; IsFeatureAvailable reads the state bits
  // through it. The saved copy points to the same KeywordRef.
  item.UserData = reinterpret_cast<ULONG_PTR>(&ref);
  m.infos[index].keyword = ref.keyword;
  m.saved[index].UserData = item.UserData;
  // Such a row keeps its place in the tree but gets no name, type or selection.
  if (Is(row.keyword, "$FeatureNone")) return;

  // A name id in the table wins. The host is asked only for its own features without one, so the
  // plug-in's keywords and group headings never reach it.
  item.pName = row.name_id != 0 || row.keyword[0] == '\0' || !IsPrinterFeatureKeyword(row.keyword)
                   ? NameText(row.name_id)
                   : HostDisplayName(row.keyword, nullptr);
  m.saved[index].pName = item.pName;

  const auto own = row.options;
  switch (row.type) {
    case RowType::List: BuildListOptions(row, index); break;
    case RowType::Number: {
      OPTTYPE* type = m.AllocOptType(TVOT_UDARROW, 2);
      if (own.size() >= 2) {
        type->pOptParam[0].pData = NameText(own[0].text_id);
        type->pOptParam[0].IconID = own[0].icon;
        // For an up-down item the second parameter holds the range, the low end in IconID and the
        // high end in lParam. The table row keeps those two numbers in its text_id and icon
        // fields, so neither is a text or an icon here.
        type->pOptParam[1].IconID = own[1].text_id;
        type->pOptParam[1].lParam = static_cast<LPARAM>(own[1].icon);
      }
      if (row.keyword[0] == '%') NarrowToHostValues(row.keyword, type->pOptParam[1]);
      item.pOptType = type;
      break;
    }
    case RowType::Text: {
      OPTTYPE* type = m.AllocOptType(TVOT_EDITBOX, 2);
      const DWORD chars = own.size() >= 2 ? own[1].icon : 0;
      for (std::size_t i = 0; i < 2 && i < own.size(); ++i) type->pOptParam[i].pData = NameText(own[i].text_id);
      type->pOptParam[0].IconID = own.empty() ? 0 : own[0].icon;
      type->pOptParam[1].IconID = 2 * (chars + 1);
      item.pOptType = type;
      // The item and its saved copy get separate buffers, because editing in place would otherwise
      // change the saved text as well. Each has room for the terminator.
      item.pSel = m.NewTextBuffer(chars + 1);
      m.saved[index].pSel = m.NewTextBuffer(chars + 1);
      item.Flags &= ~OPTIF_CALLBACK;
      break;
    }
    case RowType::PushButton: {
      OPTTYPE* type = m.AllocOptType(TVOT_PUSHBUTTON, 1);
      if (row.push_button) {
        type->Style = row.push_button->type_flags;
        type->Flags = row.push_button->type_flags;
        type->pOptParam[0].Style = row.push_button->style;
        type->pOptParam[0].pData = reinterpret_cast<LPWSTR>(m.tree_callback);
        type->pOptParam[0].IconID = row.push_button->icon;
        ref.button_text_id = row.push_button->text_id;
      }
      item.pOptType = type;
      break;
    }
    case RowType::Group:
      // A heading has no option type, so its icon is carried in Sel, and code that handles
      // selections must check pOptType first.
      item.Sel = static_cast<LONG>(row.icon);
      if (row.level > 0) item.Flags |= OPTIF_COLLAPSE;
      break;
  }

  if (row.extension_kind == RowExtensionKind::CheckBox && row.extension) {
    EXTCHKBOX& box = m.check_boxes.emplace_back();
    box.cbSize = sizeof(EXTCHKBOX);
    box.Flags = static_cast<WORD>(row.extension->flags);
    box.pTitle = NameText(row.extension->title_id);
    box.pCheckedName = NameText(row.extension->title_id);
    box.pSeparator = reinterpret_cast<LPWSTR>(kCheckBoxSeparator);
    box.IconID = row.extension->icon;
    // The item keeps the address of this element, so the container must not move its elements when
    // it grows; the push buttons below rely on the same.
    item.pExtChkBox = &box;
  } else if (row.extension_kind == RowExtensionKind::PushButton && row.extension) {
    EXTPUSH& push = m.push_buttons.emplace_back();
    push.cbSize = sizeof(EXTPUSH);
    push.Flags = static_cast<WORD>(row.extension->flags);
    push.pTitle = NameText(row.extension->title_id);
    push.pfnCallBack = m.tree_callback;
    push.IconID = row.extension->icon;
    // Check box and push button share one union in OPTITEM; this flag tells compstui to read it as
    // a push button.
    item.Flags |= OPTIF_EXT_IS_EXTPUSH;
    item.pExtPush = &push;
  }
  SetInitialSelection(index);
}

// Each option is appended to the keyword's list and to `params` in the same step, so one index
// serves both. IsOptionConstrained and GetDisplayNames depend on this. If the host fails, nothing
// is added.
void FeatureModel::AddHostOptions(const char* feature, std::size_t index, std::vector<OPTPARAM>& params, bool icons) {
  char options[kListBytes] = {};
  DWORD needed = 0;
  if (core_->EnumOptions(obj_, 0, feature, options, sizeof options, &needed) < 0) return;
  const pscommon::StringList list(options);
  for (int i = 0; i < list.Count(); ++i) {
    const char* option = list.At(i);
    (void)impl_->infos[index].options.Append(option);
    OPTPARAM p{};
    p.cbSize = sizeof(OPTPARAM);
    p.pData = Is(option, "*UseFormTrayTable") ? NameText(kAutoSelectText) : HostDisplayName(feature, option);
    p.IconID = icons ? kOptionParamIcon : 0;
    params.push_back(p);
  }
}

// Cuts the table's range to what the host lists. A range of 1 to 999 with host values "1", "50"
// and "99" becomes 1 to 99. The gaps between the values are not kept.
void FeatureModel::NarrowToHostValues(const char* feature, OPTPARAM& range) {
  char options[kListBytes] = {};
  DWORD needed = 0;
  if (core_->EnumOptions(obj_, 0, feature, options, sizeof options, &needed) < 0) return;
  const pscommon::StringList list(options);
  LONG low = 0;
  LONG high = 0;
  bool any = false;
  for (int i = 0; i < list.Count(); ++i) {
    char* end = nullptr;
    const long value = std::strtol(list.At(i), &end, 10);
    // Skips entries that are not whole decimal numbers: no digits at all, or something after them,
    // as in "10pt".
    if (end == list.At(i) || *end != '\0') continue;
    // The first number sets both ends, so the starting zeros are not mistaken for values.
    low = any ? std::min<LONG>(low, value) : value;
    high = any ? std::max<LONG>(high, value) : value;
    any = true;
  }
  const auto own_low = static_cast<LONG>(range.IconID);
  const auto own_high = static_cast<LONG>(range.lParam);
  // With no numbers, or no overlap, the table's range stays, since the intersection would be empty
  // or upside down.
  if (!any || low > own_high || high < own_low) return;
  range.IconID = static_cast<ULONG_PTR>(std::max(low, own_low));
  range.lParam = static_cast<LPARAM>(std::min(high, own_high));
}

// A host feature gets the host's options and a plug-in keyword its own. A mixed-size keyword gets
// both, the host's first and without icons, then its own behind them.
void FeatureModel::BuildListOptions(const OptionRow& row, std::size_t index) {
  Impl& m = *impl_;
  std::vector<OPTPARAM> params;
  const char* mapped = MixSizeFeatureOf(row.keyword);
  if (IsPrinterFeatureKeyword(row.keyword) || mapped) {
    AddHostOptions(mapped ? mapped : row.keyword, index, params, !mapped);
    if (params.empty()) {
      PS_LOG(Error, "FeatureModel", "EnumOptions Failed.");
      return;
    }
  }
  if (!IsPrinterFeatureKeyword(row.keyword)) {
    for (const RowOption& own : row.options) {
      // A job type the printer cannot take is not offered.
      if (Is(row.keyword, "$JobType") && !pscommon::OffersJobType(m.store, own.keyword)) continue;
      (void)m.infos[index].options.Append(own.keyword);
      OPTPARAM p{};
      p.cbSize = sizeof(OPTPARAM);
      p.pData = NameText(own.text_id);
      p.IconID = own.icon;
      params.push_back(p);
    }
  }
  // Without options the item keeps a null pOptType. Code that reads items has to expect this, as
  // the checks in IsOptionConstrained and RestoreDefaults do.
  if (params.empty()) return;
  OPTTYPE* type = m.AllocOptType(static_cast<BYTE>(row.type), static_cast<WORD>(params.size()));
  std::copy(params.begin(), params.end(), type->pOptParam);
  m.items[index].pOptType = type;
}

// A null keyword gives the first item, which is the start of the whole array; FindItemByKeyword
// has no such case.
POPTITEM FeatureModel::FindItem(const char* keyword) {
  Impl& m = *impl_;
  if (m.items.empty()) return nullptr;
  if (!keyword) return m.items.data();
  return FindItemByKeyword(keyword);
}

// Returns the first match, so for "!DefaultButton" with its three rows the other two are not
// reachable this way. The result points into the array and lasts until the next BuildOptItems.
POPTITEM FeatureModel::FindItemByKeyword(const char* keyword) {
  Impl& m = *impl_;
  for (std::size_t i = 0; i < m.infos.size(); ++i)
    if (Is(m.infos[i].keyword, keyword)) return &m.items[i];
  return nullptr;
}

POPTITEM FeatureModel::FindSavedItem(const char* keyword) {
  Impl& m = *impl_;
  for (std::size_t i = 0; i < m.infos.size(); ++i)
    if (Is(m.infos[i].keyword, keyword)) return &m.saved[i];
  return nullptr;
}

// Null before BuildOptItems has run or for a keyword without an item, so callers check it before
// use.
const KeywordInfo* FeatureModel::FindKeywordInfo(const char* keyword) const {
  for (const KeywordInfo& info : impl_->infos)
    if (Is(info.keyword, keyword)) return &info;
  return nullptr;
}

// A failed call or an answer of another type counts as no colour. The constructor already uses
// this through BuildFeatureList, so it may rely only on the host interface and not on the items.
bool FeatureModel::IsColorDevice() {
  BOOL colour = FALSE;
  DWORD type = 0;
  DWORD needed = 0;
  return core_->GetGlobalAttribute(obj_, 0, "ColorDevice", &type, reinterpret_cast<PBYTE>(&colour), sizeof colour,
                                   &needed) >= 0 &&
         type == kADT_BOOL && colour != FALSE;
}

const WCHAR* FeatureModel::GetNickName() {
  Impl& m = *impl_;
  if (!m.nickname_asked) {
    // Set before the call, so a failed or empty answer is remembered too and the host is asked
    // once.
    m.nickname_asked = true;
    DWORD type = 0;
    m.nickname = ReadHostText([&](PBYTE data, DWORD size, DWORD* needed) {
      return core_->GetGlobalAttribute(obj_, 0, "NickName", &type, data, size, needed);
    });
  }
  // Null stands for no name. Otherwise the pointer belongs to the model and is valid as long as
  // the model lives.
  return m.nickname.empty() ? nullptr : m.nickname.c_str();
}

}  // namespace tamsui
