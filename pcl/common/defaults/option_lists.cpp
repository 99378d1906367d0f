// Option lists: their accessors, building them from the descriptors and the
// model database, and the size texts of paper lists.
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/defaults/option_lists.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/global_text.h"
#include "defaults/settings_model_hooks.h"
#include "drivershared/handles.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/bytes.h"
#include "vplat/gdi_types.h"

using vorl::DDMID;

namespace {

// The trays whose paper lists show a size behind each user-defined paper.
constexpr unsigned kTraysWithPaperLists = 10;
// The value of a tray detail list whose size comes from the tray's own size settings.
constexpr std::uint16_t kTraySizeValue = 275;
// At most this many entries get a size text.
constexpr int kMaxSizeTexts = 20;

// The tray test is one closed range from tray 0 to tray 9, so it relies on the ten tray paper ids
// being consecutive.
bool IsPaperList(DDMID id) {
  return id == DDMID::PaperSize || id == DDMID::OutputPaper || id == DDMID::MarginPaper ||
         (id >= vorl::tray_paper(0) && id <= vorl::tray_paper(kTraysWithPaperLists - 1));
}

// A count of -1 marks a list whose shape is not set yet. A list that has its count but no entry
// array also has nothing in range, so an accessor called between BuildOptionList and
// BuildOptionEntries can get null.
bool InRange(const OptionList* list, std::int32_t n) {
  return list && list->entries && list->count != -1 && n >= 0 && n < list->count;
}

// The text address an 8-byte value slot holds.
WCHAR* SlotText(const std::uint8_t* slot) {
  // The slot is plain bytes that hold an address, not the text itself; copying the bytes avoids
  // reading them through a pointer of another type.
  WCHAR* p = nullptr;
  std::memcpy(&p, slot, sizeof p);
  return p;
}

std::u16string Decimal(std::int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// A resource text, or an empty one.
std::u16string ResourceText(HMODULE resources, UINT id) {
  // A text longer than 255 characters is cut to fit the buffer with its terminator.
  WCHAR text[256] = {};
  if (!resources || LoadStringW(resources, id, text, 256) <= 0) return {};
  return text;
}

// Sets an entry's value and remembers the type in the list.
bool SetEntryValue(OptionList* list, OptionEntry& e, std::uint16_t type, const void* value) {
  // The whole slot is cleared first, so a narrow value leaves no old bytes behind it. Old contents
  // are not freed: the entry must not own a text value yet.
  std::memset(e.value, 0, sizeof e.value);
  // The type is recorded even when the value is null, because later entries are compared with it
  // and FreeOptionList goes by it.
  list->value_type = static_cast<std::int16_t>(type);
  if (!value) return true;
  if (type == kValueText) {
    // The list needs a block of its own: FreeOptionList releases text values with GlobalFree,
    // while the source may end with the model option it came from.
    WCHAR* copy = NewGlobalText(TextView(static_cast<const WCHAR*>(value)));
    if (!copy) return false;
    std::memcpy(e.value, &copy, sizeof copy);
    return true;
  }
  // A type StoreTypedValue does not take is kept as its first four raw bytes, so the value must
  // have at least four readable bytes.
  if (!StoreTypedValue(type, e.value, value)) std::memcpy(e.value, value, 4);
  return true;
}

// Takes over the new text and frees the old one. A null text, as from a failed format, leaves the
// entry as it was and reports failure.
bool ReplaceText(OptionEntry& e, WCHAR* text) {
  if (!text) return false;
  if (e.text) GlobalFree(e.text);
  e.text = text;
  return true;
}

// The size texts of a paper list: 1 when every text that was due was made.
int AddSizeTexts(OptionList* list, HMODULE resources, void* devmode, void* record, const PaperUnits* units) {
  // The work goes in two passes: the first rewrites the entries with a custom paper id, the
  // second, for tray lists only, the entry that stands for the tray's own size. A failure clears
  // ok but does not stop the first pass.
  int ok = 1;
  int replaced = 0;
  for (std::int32_t i = 0; i < list->count && replaced < kMaxSizeTexts; ++i) {
    OptionEntry& e = list->entries[i];
    const std::uint16_t type = static_cast<std::uint16_t>(list->value_type);
    if (type == kValueText || !IsCustomPaperId(TypedValueToShort(type, e.value))) continue;
    PaperFormEntry paper;
    WCHAR name[64] = {};
    if (!ReadCustomPaperSlot(devmode, record, e.value, type, &paper, name, 64) ||
        !ReplaceText(e, FormatPaperSizeText(resources, devmode, record, &paper, units)))
      ok = 0;
    // Failed attempts count towards the limit of 20 too; skipped entries do not.
    ++replaced;
  }
  if (list->id < vorl::tray_paper(0) || list->id > vorl::tray_paper(kTraysWithPaperLists - 1)) return ok;
  for (std::int32_t i = 0; i < list->count; ++i) {
    OptionEntry& e = list->entries[i];
    if (list->value_type == kValueText ||
        TypedValueToShort(static_cast<std::uint16_t>(list->value_type), e.value) != kTraySizeValue)
      continue;
    DDMID width_id = DDMID::None, height_id = DDMID::None;
    PaperFormEntry paper;
    WCHAR empty[1] = {0};
    paper.name = empty;
    // Turns the tray list's id into the ids of the two settings that hold its width and height.
    // Without that pair there is nothing to show, so the pass ends as failed.
    if (!VariantStringPairFromStore(list->id, &width_id, &height_id)) {
      ok = 0;
      break;
    }
    const SettingsView settings = SettingsView::OfBlock(devmode, record);
    const SettingResult<std::int32_t> width = settings.Int(width_id);
    const SettingResult<std::int32_t> height = settings.Int(height_id);
    // A side that could not be read becomes 0 here only to fill the structure; the test below then
    // fails before any text is made from it.
    paper.width = static_cast<std::uint16_t>(width.value_or(0));
    paper.height = static_cast<std::uint16_t>(height.value_or(0));
    if (!width || !height || !ReplaceText(e, FormatPaperSizeText(resources, devmode, record, &paper, units)))
      ok = 0;
    // Only the first entry with the tray size value gets a text.
    break;
  }
  return ok;
}

}  // namespace

// ---------------------------------------------------------------- accessors

std::uint16_t GetOptionListKind(const OptionList* list) { return list ? list->kind : kOptionListNone; }

int SetOptionListKind(OptionList* list, std::uint16_t kind) {
  if (!list) return 0;
  list->kind = kind;
  return 1;
}

std::int32_t GetOptionListCount(const OptionList* list) { return list ? list->count : -1; }

// The pointer leads into the list's own array, so it is valid only until FreeOptionList.
OptionEntry* GetOptionEntry(const OptionList* list, std::int32_t n) {
  return InRange(list, n) ? &list->entries[n] : nullptr;
}

OptionEntry* GetOptionItem(const OptionList* list, std::int32_t n) { return GetOptionEntry(list, n); }

const WCHAR* GetOptionItemText(const OptionList* list, std::int32_t n) {
  const OptionEntry* e = GetOptionEntry(list, n);
  return e ? e->text : nullptr;
}

HICON GetOptionItemIcon(const OptionList* list, std::int32_t n) {
  const OptionEntry* e = GetOptionEntry(list, n);
  return e ? e->icon : nullptr;
}

HPALETTE GetOptionItemData(const OptionList* list, std::int32_t n) {
  const OptionEntry* e = GetOptionEntry(list, n);
  return e ? e->palette : nullptr;
}

// Matches by prefix and returns the first hit: "A4" also finds "A4 Extra" if that entry comes
// earlier, and an empty text finds the first entry that has a text. The comparison is exact as to
// case.
OptionEntry* FindOptionItem(const OptionList* list, const WCHAR* text) {
  if (!list || !text || !list->entries) return nullptr;
  const std::u16string_view wanted(text);
  for (std::int32_t i = 0; i < list->count; ++i) {
    const WCHAR* t = list->entries[i].text;
    if (t && TextView(t).substr(0, wanted.size()) == wanted) return &list->entries[i];
  }
  return nullptr;
}

// Also takes a list whose building stopped halfway: entries not reached yet are still zero, and
// null members are skipped. What the entries own goes before the array, and the array before the
// list.
int FreeOptionList(OptionList* list) {
  if (!list) return 0;
  if (list->display_name) GlobalFree(list->display_name);
  if (list->entries) {
    for (std::int32_t i = 0; i < list->count; ++i) {
      OptionEntry& e = list->entries[i];
      if (e.text) GlobalFree(e.text);
      if (e.icon) DestroyIcon(e.icon);
      if (e.palette) DeleteObject(e.palette);
      // A list switched to kind 6 may hold the user interface's own texts
      // while it checks a typed value: its values are left alone.
      if (list->value_type == kValueText && list->kind != kOptionListTyped)
        if (WCHAR* value = SlotText(e.value)) GlobalFree(value);
    }
    GlobalFree(list->entries);
  }
  GlobalFree(list);
  return 1;
}

// No buffer size is passed, so the caller must provide the room: up to 12 characters for a number
// such as -2147483648 with its terminator, or the text's length plus one. For a text type, value
// is the text's address, not a slot holding it. An unlisted type returns null and leaves out
// untouched.
WCHAR* FormatTypedValue(std::uint16_t type, const void* value, WCHAR* out) {
  if (!out || !value) return nullptr;
  std::u16string text;
  switch (type) {
    case kValueInt32:
    case kValueFontLong:
    case kValueLong:
    case kValueULong:
      text = Decimal(static_cast<std::int32_t>(vbytes::load_u32(static_cast<const std::uint8_t*>(value))));
      break;
    case kValueByte:
      text = Decimal(*static_cast<const std::uint8_t*>(value));
      break;
    case kValueShort:
      text = Decimal(static_cast<std::int16_t>(vbytes::load_u16(static_cast<const std::uint8_t*>(value))));
      break;
    case kValueUShort:
      text = Decimal(vbytes::load_u16(static_cast<const std::uint8_t*>(value)));
      break;
    case kValueText:
      text = TextView(static_cast<const WCHAR*>(value));
      break;
    default:
      return nullptr;
  }
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return out;
}

// ---------------------------------------------------------------- building

OptionList* BuildOptionList(HANDLE printer, ModelContext* context, DDMID id, HMODULE resources,
                            std::int16_t descriptor_arg, void* /*devmode*/, void* /*record*/,
                            const DescriptorEntry** out_entry, OptionListExtra* extra) {
  // Both outputs are cleared before anything can fail, so the caller may look at them after a null
  // return.
  if (extra) *extra = OptionListExtra{0, nullptr};
  if (out_entry) *out_entry = nullptr;
  GlobalPtr<OptionList> list = GlobalAllocZeroed<OptionList>(sizeof(OptionList));
  if (!list) return nullptr;
  list->count = -1;
  const DescriptorEntry* entry = FindDefaultDescriptor(id);
  if (!entry) return nullptr;

  if (id == DDMID::WatermarkNameList) {
    if (!extra) return nullptr;
    DWORD count = 0, size = 0;
    // The first call, without a buffer, asks for the size in bytes; the second fills the block.
    // Once released to extra, the names belong to the caller, even if a later step fails and no
    // list is returned.
    StampNamesFromStore(printer, nullptr, &count, &size, context);
    if (size == 0) return nullptr;
    GlobalPtr<WCHAR> names = GlobalAllocZeroed<WCHAR>(size);
    if (!names || StampNamesFromStore(printer, names.get(), &count, &size, context) != 1) return nullptr;
    extra->texts = names.release();
  }

  const DefaultDescriptor* d = entry->descriptor;
  // Kind and count come from one source only: the descriptor's handler if it answers for list
  // shapes, else the model's feature.
  if (d && d->handler && (d->operations & kDescriptorListShape)) {
    ListShapeArgs args{resources, list.get(), static_cast<std::uint16_t>(descriptor_arg), extra};
    if (d->handler(context, kDescriptorListShape, id, &args) != 1) return nullptr;
  } else {
    std::uint8_t kind = 0;
    std::uint16_t count = 0;
    const WCHAR* name = nullptr;
    ModelRecordPtr feature;
    std::uint16_t error = 0;
    if (!GetFeatureInfo(context, id, kind, count, name, feature, &error)) return nullptr;
    list->kind = kind;
    list->count = count;
    if (name && !(list->display_name = NewGlobalText(name))) return nullptr;
  }
  list->id = id;
  if (out_entry) *out_entry = entry;
  return list.release();
}

int BuildOptionEntries(ModelContext* context, DDMID id, OptionList* list, HMODULE resources,
                       const DescriptorEntry* entry, const void* pass1, const void* pass2, void* devmode,
                       void* record, const PaperUnits* units) {
  if (!list) return 0;
  // An empty list counts as success and keeps its null entry array.
  if (list->count <= 0) return 1;
  // A size of the application's own is shown, and kept, as one more entry
  // of the paper list: the job prints it, and no model option names it.
  PaperFormEntry own{kPaperUserDefined, 0, 0, nullptr};
  // The extra entry needs room behind the last one, so it is considered only when the array is
  // allocated here, not when the list already brought one.
  const bool own_size = id == DDMID::PaperSize && !list->entries && list->kind != kOptionListTyped &&
                        GetUserDefinedSize(context, devmode, record, &own.width, &own.height) == 1;
  if (!list->entries) {
    // With 12 options and an own size, 13 zeroed entries are allocated while count stays 12, so
    // the loop below and AddSizeTexts do not touch the last one.
    const SIZE_T entries = static_cast<SIZE_T>(list->count) + (own_size ? 1 : 0);
    list->entries = static_cast<OptionEntry*>(GlobalAlloc(GPTR, entries * sizeof(OptionEntry)));
    if (!list->entries) return 0;
  }
  const DefaultDescriptor* d = entry ? entry->descriptor : nullptr;
  const bool hooked = d && d->handler && (d->operations & kDescriptorEntryText);

  for (std::int32_t i = 0; i < list->count; ++i) {
    OptionEntry& e = list->entries[i];
    const WCHAR* text = nullptr;
    const void* value = nullptr;
    std::uint16_t type = 0;
    alignas(8) std::uint8_t slot[8] = {};
    std::unique_ptr<ModelOptionValueCopy> option;
    const ModelBlobCopy* blob = nullptr;
    if (hooked) {
      EntryTextArgs args{resources, &text, slot, &type, i, pass1, pass2};
      if (d->handler(context, kDescriptorEntryText, id, &args) != 1) return 0;
      // For a text the slot holds an address, and SetEntryValue wants that address itself; a
      // number is passed by the address of the slot.
      value = type == kValueText ? static_cast<const void*>(SlotText(slot)) : slot;
    } else {
      std::uint16_t error = 0;
      // Model options are numbered from 1, so entry 0 is option 1. The option object is declared
      // outside this branch to stay alive until text, value and blob have been copied.
      if (!GetFeatureOption(context, id, static_cast<std::uint16_t>(i + 1), option, &error) ||
          !GetFeatureOptionFields(option.get(), value, text, type, blob))
        return 0;
      // A number of the model file is read from a padded copy.
      if (type != kValueText && value) {
        CopyModelNumber(option->value, slot);
        value = slot;
      }
    }
    // The typed value's own entry holds no value in the list: its type (the
    // setting's, a text for a text box) neither counts nor changes the list's.
    const bool own_entry = list->kind == kOptionListTyped && i == 2;
    // A list's one value type says how its values are freed: a model whose
    // options change type within one setting is refused.
    if (i > 0 && !own_entry && type != static_cast<std::uint16_t>(list->value_type)) return 0;
    if (!(e.text = NewGlobalText(TextView(text)))) return 0;
    if (own_entry)
      std::memset(e.value, 0, sizeof e.value);
    else if (!SetEntryValue(list, e, type, value))
      return 0;
    // An option without picture data simply has no icon, but data that yields no icon fails the
    // whole build.
    if (blob && !blob->data.empty() &&
        !CreateIconFromDib(resources, blob->data.data(), blob->data.size(), &e.icon, &e.palette))
      return 0;
  }
  if (!IsPaperList(id)) return 1;
  if (!AddSizeTexts(list, resources, devmode, record, units)) return 0;
  if (!own_size) return 1;
  OptionEntry& e = list->entries[list->count];
  const std::u16string name = ResourceText(resources, vorlres::id(vorlres::StringId::kCustomSize));
  own.name = const_cast<WCHAR*>(name.c_str());
  // The value in the list's own width, from its low bytes.
  const std::int64_t value = kPaperUserDefined;
  const auto type = static_cast<std::uint16_t>(list->value_type);
  // A paper list whose values are texts cannot hold the numeric id, so the build fails here.
  if (type == kValueText || !(e.text = FormatPaperSizeText(resources, devmode, record, &own, units))) return 0;
  if (!SetEntryValue(list, e, type, &value)) return 0;
  // The entry is counted only once it has both text and value.
  ++list->count;
  return 1;
}

OptionList* BuildOptionListForUi(HANDLE printer, ModelContext* context, DDMID id, HMODULE resources,
                                 std::int16_t descriptor_arg, const void* pass1, void* devmode, void* record,
                                 const PaperUnits* units) {
  OptionListExtra extra{0, nullptr};
  const DescriptorEntry* entry = nullptr;
  OptionList* list =
      BuildOptionList(printer, context, id, resources, descriptor_arg, devmode, record, &entry, &extra);
  int ok = list != nullptr;
  if (ok) ok = BuildOptionEntries(context, id, list, resources, entry, pass1, extra.texts, devmode, record, units);
  // The names were needed only while the entries were built, and are freed whether or not that
  // worked.
  if (extra.texts) GlobalFree(extra.texts);
  if (!ok) {
    FreeOptionList(list);
    return nullptr;
  }
  return list;
}

WCHAR* FormatPaperSizeText(HMODULE resources, void* /*devmode*/, void* /*record*/, const PaperFormEntry* paper,
                           const PaperUnits* units) {
  if (!paper) return nullptr;
  const bool inches = units && units->inches;
  const vorlres::StringId size_text = inches ? vorlres::StringId::kSizeInches : vorlres::StringId::kSizeMillimetres;
  const std::u16string pattern = ResourceText(resources, vorlres::id(size_text));
  if (pattern.empty()) return nullptr;
  std::u16string sides[2];
  const std::uint16_t values[2] = {paper->width, paper->height};
  for (int i = 0; i < 2; ++i) {
    if (inches) {
      // Whole inches and two decimals, or one; in 32 bits, as large sizes
      // do not fit the 16-bit split.
      const std::int32_t hundredths = TenthsMmToHundredthsInch(values[i]);
      const int one_digit = units->one_decimal ? 1 : 0;
      const std::int32_t whole = hundredths / 100;
      // For 1105 hundredths the parts are 11 and 5, and the zero put in front gives 11.05 instead
      // of 11.5. With one decimal the last digit is cut, not rounded: 1169 gives 11.6.
      const std::int32_t fraction = one_digit ? (hundredths % 100) / 10 : hundredths % 100;
      std::u16string f = Decimal(fraction);
      if (!one_digit && f.size() < 2) f.insert(0, 1, u'0');
      sides[i] = Decimal(whole) + u"." + f;
    } else {
      // Tenths of a millimetre are cut to whole ones: 2159 gives 215.
      sides[i] = Decimal(values[i] / 10);
    }
  }
  WCHAR size[128] = {};
  FormatPositionalV(size, 128, pattern.c_str(), sides[0].c_str(), sides[1].c_str());
  const std::u16string_view name = TextView(paper->name);
  std::u16string text(name);
  text += u' ';
  text += size;
  // The buffer the text lives in: two bytes a name character and 130 more.
  return NewGlobalText(text, 2 * name.size() + 130);
}
