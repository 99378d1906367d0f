// The lists behind the list capabilities: the model's papers as applications
// know them (spooler form ids, sizes, names), its resolutions, and the paper
// sources offered as bins.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/global_text.h"
#include "drivershared/handles.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/capabilities/device_capabilities.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

using K = ModelRecordKind;

bool Loaded(const ModelContext* c) { return c && c->model && c->base; }

// The number of options of a setting's feature; false when it has none.
bool OptionCount(ModelContext* context, DDMID setting, std::uint16_t& count) {
  std::uint8_t kind = 0;
  const WCHAR* name = nullptr;
  ModelRecordPtr feature;
  std::uint16_t error = 0;
  count = 0;
  return Loaded(context) && GetFeatureInfo(context, setting, kind, count, name, feature, &error) != 0;
}

// Copies at most `chars` characters of `text` into a terminated slot of
// chars + 1 characters.
template <std::size_t N>
void CopyName(WCHAR (&slot)[N], std::u16string_view text) {
  static_assert(N > 0);
  const std::size_t n = std::min(text.size(), N - 1);
  std::fill(std::begin(slot), std::end(slot), u'\0');
  if (n) std::memcpy(slot, text.data(), n * sizeof(WCHAR));
}

// The 1-based index of the form named `name`, or 0.
std::uint16_t FormIndexByName(const FORM_INFO_1W* forms, DWORD count, std::u16string_view name) {
  for (DWORD i = 0; i < count; ++i)
    if (forms[i].pName && std::u16string_view(forms[i].pName) == name) return static_cast<std::uint16_t>(i + 1);
  return 0;
}

// The list name of a user-defined paper: the resource text with the slot name
// and the size in whole millimetres, or the slot name alone when the text is
// missing.
std::u16string CustomPaperListName(HMODULE resources, std::u16string_view slot_name, std::int32_t width,
                                   std::int32_t height) {
  WCHAR pattern[256] = {};
  // The slot name, then the width and the height in millimetres.
  if (LoadStringW(resources, vorlres::id(vorlres::StringId::kCustomPaperListEntry), pattern, 256) <= 0)
    return std::u16string(slot_name);
  const std::u16string name(slot_name);
  WCHAR text[512] = {};
  FormatPositionalV(text, 512, pattern, name.c_str(), static_cast<int>(width / 10), static_cast<int>(height / 10));
  return text;
}

// The paper record that option `index` of the paper setting links to.
bool PaperOfOption(ModelContext* c, std::uint16_t index, ModelRecordPtr& option, ModelRecordPtr& paper) {
  ModelRecordKind kind;
  if (GetModelRecordByIndex(false, c->model, c->base, DDMID::PaperSize, index, kind, option) != kPclOk) return false;
  if (FollowRecordLink(false, c->model, c->base, option.get(), kind, paper) != kPclOk) return false;
  return paper && paper->kind == KindNumber(K::kPaper);
}

// Fills the entry of a user-defined paper. Its form is the one named like the
// model's paper; when there is none, the slot's own size settings give the
// size and the paper has no id (0), so no entry ever carries the values of
// another paper.
bool FillCustomPaper(HMODULE resources, const SettingsView& settings, const FORM_INFO_1W* forms, DWORD form_count,
                     const ModelPaperRecord& paper, PaperListEntry& e) {
  const std::uint16_t slot = CustomPaperIdToIndex(paper.key);
  if (slot == kNoCustomPaperSlot) return false;
  const SettingResult<std::u16string_view> slot_name = settings.Text(vorl::custom_paper_name(slot));
  if (!slot_name) return false;
  const std::uint16_t form = FormIndexByName(forms, form_count, paper.name.view());
  if (form != 0) {
    e.paper_id = form;
    // Micrometres to tenths of a millimetre, cut.
    e.width = forms[form - 1].Size.cx / 100;
    e.height = forms[form - 1].Size.cy / 100;
  } else {
    const SettingResult<std::int32_t> width = settings.Int(vorl::custom_paper_width(slot));
    const SettingResult<std::int32_t> height = settings.Int(vorl::custom_paper_height(slot));
    if (!width || !height) return false;
    e.paper_id = 0;
    e.width = static_cast<std::uint16_t>(*width);
    e.height = static_cast<std::uint16_t>(*height);
  }
  CopyName(e.name, CustomPaperListName(resources, *slot_name, e.width, e.height));
  return true;
}

// Reads the options of a setting by index until they run out: {name, first
// 16 bits of the value}. True with a new list (null when empty).
bool ReadOptionNames(ModelContext* c, DDMID setting, OptionNameEntry*& list, DWORD& count) {
  list = nullptr;
  count = 0;
  std::uint16_t options = 0;
  if (!OptionCount(c, setting, options)) return true;  // no feature: an empty list
  GlobalPtr<OptionNameEntry> entries;
  if (options) {
    entries = GlobalAllocZeroed<OptionNameEntry>(static_cast<SIZE_T>(options) * sizeof(OptionNameEntry));
    if (!entries) return false;
  }
  DWORD n = 0;
  bool ok = true;
  for (std::uint16_t i = 1; i <= options; ++i) {
    ModelText name;
    ModelValue value;
    const PclStatus s = GetOptionValueCopy(c->model, c->base, setting, i, name, value);
    if (s == kPclNotFound) break;
    if (s != kPclOk) {
      ok = false;
      break;
    }
    OptionNameEntry& e = entries.get()[n];
    if (!(e.name = NewGlobalText(name.view()))) {
      ok = false;
      break;
    }
    std::uint8_t bytes[2];
    CopyModelNumber(value.bytes, bytes);
    e.value = vbytes::load_u16(bytes);
    ++n;
  }
  if (!ok) {
    FreeOptionNameList(n, entries.release());
    return false;
  }
  if (n == 0) return true;
  list = entries.release();
  count = n;
  return true;
}

struct OptionNameList {
  OptionNameEntry* entries = nullptr;
  DWORD count = 0;
  ~OptionNameList() { FreeOptionNameList(count, entries); }
};

}  // namespace

void FreeOptionNameList(DWORD count, OptionNameEntry* list) {
  if (!list) return;
  for (DWORD i = 0; i < count; ++i)
    if (list[i].name) GlobalFree(list[i].name);
  GlobalFree(list);
}

std::int32_t BuildPaperList(HANDLE printer, void* settings, void* record, ModelContext* context,
                            PaperListEntry* out) {
  std::uint16_t count = 0;
  if (!OptionCount(context, DDMID::PaperSize, count)) return 0;
  if (!out || count == 0) return count;

  // Without the forms no entry can be filled: a count over unfilled entries
  // would hand out whatever the caller's buffer held, so this is a failure.
  FORM_INFO_1W* raw_forms = nullptr;
  DWORD needed = 0, form_count = 0;
  if (EnumFormsAlloc(printer, &raw_forms, &needed, &form_count) != 1) return 0;
  const GlobalPtr<FORM_INFO_1W> forms(raw_forms);
  HMODULE resources = GetResourceModule();
  if (!resources) return 0;

  for (std::uint16_t i = 1; i <= count; ++i) {
    ModelRecordPtr option, linked;
    if (!PaperOfOption(context, i, option, linked)) return 0;
    const auto& paper = static_cast<const ModelPaperRecord&>(*linked);
    PaperListEntry& e = out[i - 1];
    e = PaperListEntry{};
    if (IsCustomPaperId(paper.key)) {
      if (!FillCustomPaper(resources, SettingsView::OfBlock(settings, record), forms.get(), form_count, paper, e))
        return 0;
      continue;
    }
    e.width = paper.size.first.width;
    e.height = paper.size.first.height;
    CopyName(e.name, TextView(GetRecordName(option.get())));
    if (IsBuiltinForm(printer, paper.key))
      e.paper_id = paper.key;
    else
      e.paper_id = FormIndexByName(forms.get(), form_count, paper.name.view());
  }
  return count;
}

std::int32_t BuildResolutionList(ModelContext* context, ResolutionPair* out) {
  std::uint16_t count = 0;
  if (!OptionCount(context, DDMID::ResolutionPair, count)) return 0;
  for (std::uint16_t i = 1; i <= count; ++i) {
    ModelText name;
    ModelValue value;
    if (GetOptionValueCopy(context->model, context->base, DDMID::ResolutionPair, i, name, value) != kPclOk) return 0;
    if (!out) continue;
    std::uint8_t bytes[4];
    CopyModelNumber(value.bytes, bytes);
    const std::uint32_t v = vbytes::load_u32(bytes);
    out[i - 1] = ResolutionPair{static_cast<std::uint16_t>(v & 0xFFFF), static_cast<std::uint16_t>(v >> 16)};
  }
  return count;
}

int BuildBinList(HANDLE printer, ModelContext* context, void* settings, void* record, DWORD* count,
                 BinListEntry** entries) {
  if (!count || !entries) return 0;
  *count = 0;
  *entries = nullptr;
  if (!Loaded(context)) return 0;

  OptionNameList sources, trays;
  if (!ReadOptionNames(context, DDMID::DefaultSource, sources.entries, sources.count)) return 0;
  if (!ReadOptionNames(context, DDMID::InputTray, trays.entries, trays.count)) return 0;
  if (sources.count == 0 || trays.count == 0) return 0;

  for (DWORD i = 0; i < sources.count; ++i)
    for (DWORD j = 0; j < trays.count; ++j)
      if (sources.entries[i].value == trays.entries[j].value) sources.entries[i].input_tray = 1;

  GlobalPtr<BinListEntry> bins =
      GlobalAllocZeroed<BinListEntry>(static_cast<SIZE_T>(sources.count) * sizeof(BinListEntry));
  if (!bins) return 0;
  DWORD offered = 0;
  for (DWORD i = 0; i < sources.count; ++i) {
    const OptionNameEntry& source = sources.entries[i];
    // An input tray is tried as the tray itself, any other source as the
    // DEVMODE's paper source.
    const DDMID id = source.input_tray ? DDMID::InputTray : DDMID::DefaultSource;
    const std::uint16_t type = source.input_tray ? kValueUShort : kValueShort;
    std::uint16_t value = source.value;
    ChangeResult* result = AllocChangeResult();
    if (!result) return 0;
    const PclStatus s = ApplySettingChange(kResolveNormal, printer, context, settings, record, nullptr, id, type,
                                           &value, result, nullptr, 0);
    const std::uint16_t conflict = result->conflict_kind;
    FreeChangeResult(result);
    if (s != kResolveOk) return 0;
    // A bin the rules refuse or hide is not offered.
    if (conflict == conflict_kind::kRefused || conflict == conflict_kind::kHidden) continue;
    BinListEntry& bin = bins.get()[offered++];
    bin.value = source.value;
    CopyName(bin.name, TextView(source.name));
  }
  *count = offered;
  if (offered) *entries = bins.release();
  return 1;
}
