// The default descriptor table, its groups and id ranges, and the handler
// that produces, checks and lists the settings the table describes.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/global_text.h"
#include "defaults/settings_model_hooks.h"
#include "pclcommon/base/resource_ids.h"
#include "drivershared/handles.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_records.h"
#include "vorldata/setting_table.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

// How operation 1 produces a setting's default.
enum class Produce : std::uint8_t {
  None,         // the constant, or nothing (the handler answers 0)
  Number,       // the row's number in the row's type
  PrinterName,  // the printer name, at most 31 characters, in a 64-byte text
  DmFields,     // the supported DEVMODE fields for usage 1, DM_SCALE only with scaling on
  PaperLength,  // of the model's default paper of PaperSize
  PaperWidth,
  DmColor,      // 1 when the model's default of PrintColor is 1, else 2
  FormName,     // name of the model's default paper of PaperSize
  ModelName,
  EmptyText,    // an empty text of the row's size
  StampFont,    // the default stamp font (LOGFONTW)
  StampFace,    // its face name in a 64-byte text
  SlotWidth,    // width of the paper that value 9 of PaperSize names
  SlotHeight,
  SlotName,     // the name of user-defined paper slot (id - first id), in the field's 64 bytes
};

// How operations 2 and 16 answer.
enum class Check : std::uint8_t {
  Invalid,    // a dash: the handler answers 0
  Equals,     // equal to a
  OneOf,      // a, b or c
  Range,      // a to b
  Positive,   // greater than 0
  Copies,     // operation 2: not 0 and at most the model's copies limit; 16: greater than 0
  IcmRange,   // 1 to 4, any value on Windows 95 or NT 4
  SecondOnly, // operation 16: always valid
  ModelName,  // equal to the model's name
};

// What operations 4 and 8 give.
enum class ListHook : std::uint8_t { None, Copies, StampNames, FaceNames };

// One row serves each id from first to last, both ends included, and all of them share the one
// descriptor stored in it.
struct DescriptorRow {
  DDMID first;
  DDMID last;
  DefaultDescriptor descriptor;
  Produce produce;
  std::uint16_t type;          // of a produced number or text
  std::int32_t number;         // of Produce::Number; bytes of an empty text
  Check check;
  std::int32_t a, b, c;        // the check's values
  ListHook hook;
};

constexpr std::uint64_t kAll = kDescriptorAllOperations;
constexpr std::uint64_t kChecks = kDescriptorValidate | kDescriptorSecondCheck;

// Rows with a constant have Produce::None, so the value sits in the descriptor itself and the
// handler answers 0 when asked for their default.
constexpr DescriptorConstant kVersion5010{1, kValueUShort, 0x5010, nullptr, 0};
constexpr DescriptorConstant kRecordSize{1, kValueUShort, 4472, nullptr, 0};
// The constant of two byte settings that take the model's default; not used.
constexpr DescriptorConstant kUnusedByte{1, kValueByte, 0, nullptr, 0};

// The rows share this one handler, which finds its row again from the id it is given.
constexpr DescriptorHandler H = &DefaultDescriptorHandler;

// The defaults describe a setting that produces nothing and passes no check, so a table line names
// only what differs. Passing false for handler leaves the descriptor with a null handler.
constexpr DescriptorRow Row(DDMID first, DDMID last, const DescriptorConstant* constant,
                            std::uint64_t ops, Produce produce, std::uint16_t type = 0, std::int32_t number = 0,
                            Check check = Check::Invalid, std::int32_t a = 0, std::int32_t b = 0,
                            std::int32_t c = 0, ListHook hook = ListHook::None, bool handler = true) {
  return DescriptorRow{first, last, DefaultDescriptor{constant, handler ? H : nullptr, ops}, produce, type, number,
                       check, a, b, c, hook};
}

// The table needs static storage: FindRow returns addresses in it, and the group members keep
// pointers to its descriptors for the life of the program.
constexpr auto kRows = [] {
  using enum DDMID;
  // OneOf always compares with a, b and c, so a setting with two values repeats one, as
  // Orientation does with 1, 2, 2. A c left out would be 0 and would let 0 pass. A produced
  // default should also pass the row's own check where it has one: Copies produces 1, which is
  // above 0.
  return std::array<DescriptorRow, 36>{{
      Row(DeviceName, DeviceName, nullptr, kAll, Produce::PrinterName, kValueText, 64),
      Row(SpecVersion, SpecVersion, nullptr, kAll, Produce::Number, kValueUShort, 0x0401, Check::Equals, 0x0401),
      Row(DriverVersion, DriverVersion, &kVersion5010, kAll, Produce::None),
      Row(Size, Size, nullptr, kAll, Produce::Number, kValueUShort, 220, Check::OneOf, 220, 1532, 212),
      Row(DriverExtra, DriverExtra, nullptr, kAll, Produce::Number, kValueUShort, 1312, Check::Equals, 1312),
      Row(Fields, Fields, nullptr, kAll, Produce::DmFields, kValueULong),
      Row(Orientation, Orientation, nullptr, kChecks, Produce::None, 0, 0, Check::OneOf, 1, 2, 2),
      Row(PaperLength, PaperLength, nullptr, kAll, Produce::PaperLength, kValueShort),
      Row(PaperWidth, PaperWidth, nullptr, kAll, Produce::PaperWidth, kValueShort),
      Row(Scale, Scale, nullptr, kChecks, Produce::None, 0, 0, Check::Positive),
      Row(Copies, Copies, nullptr, kAll, Produce::Number, kValueShort, 1, Check::Copies, 0, 0, 0, ListHook::Copies),
      Row(DefaultSource, DefaultSource, nullptr, kDescriptorSecondCheck, Produce::None, 0, 0, Check::Positive),
      Row(Color, Color, nullptr, kAll, Produce::DmColor, kValueShort, 0, Check::Range, 1, 2),
      Row(Duplex, Duplex, nullptr, kDescriptorSecondCheck, Produce::None, 0, 0, Check::Range, 1, 3),
      Row(TTOption, TTOption, nullptr, kChecks, Produce::None, 0, 0, Check::Range, 1, 4),
      Row(Collate, Collate, nullptr, kChecks, Produce::None, 0, 0, Check::Range, 0, 1),
      Row(FormName, FormName, nullptr, kAll, Produce::FormName, kValueText, 64),
      Row(ICMMethod, ICMMethod, nullptr, kAll, Produce::Number, kValueULong, 1, Check::IcmRange),
      Row(ICMIntent, ICMIntent, nullptr, kChecks, Produce::None, 0, 0, Check::IcmRange),
      Row(MediaType, DitherType, nullptr, 0, Produce::None, 0, 0, Check::SecondOnly),
      Row(DDMVersion, DDMVersion, &kVersion5010, kAll, Produce::None),
      Row(DRVVersion, DRVVersion, nullptr, kAll, Produce::Number, kValueUShort, 0x1010, Check::Equals, 0x1010),
      Row(ModelName, ModelName, nullptr, kAll, Produce::ModelName, kValueText, 0, Check::ModelName),
      Row(WatermarkNameList, WatermarkNameList, nullptr, kAll, Produce::EmptyText, kValueText, 66, Check::Invalid, 0, 0,
          0, ListHook::StampNames),
      Row(WatermarkFontFace, WatermarkFontFace, nullptr, kAll, Produce::EmptyText, kValueText, 64, Check::Invalid, 0, 0,
          0, ListHook::FaceNames),
      Row(AnnotationFont, AnnotationFont, nullptr, kAll, Produce::StampFont, kValueLogFont),
      Row(AnnotationFontFace, AnnotationFontFace, nullptr, kAll, Produce::StampFace, kValueText, 64, Check::Invalid, 0,
          0, 0, ListHook::FaceNames),
      Row(SettingsInUserStore, SettingsInUserStore, &kUnusedByte, 0, Produce::None, 0, 0, Check::Invalid, 0, 0, 0,
          ListHook::None, false),
      Row(MarginsInUserStore, MarginsInUserStore, &kUnusedByte, 0, Produce::None, 0, 0, Check::Invalid, 0, 0, 0,
          ListHook::None, false),
      Row(ExtensionVersion, ExtensionVersion, &kVersion5010, kAll, Produce::None),
      Row(CustomPaperWidth1, vorl::custom_paper_width(19), nullptr, kAll, Produce::SlotWidth, kValueUShort),
      Row(CustomPaperHeight1, vorl::custom_paper_height(19), nullptr, kAll, Produce::SlotHeight, kValueUShort),
      Row(CustomPaperName1, vorl::custom_paper_name(19), nullptr, kAll, Produce::SlotName, kValueText,
          2 * kCustomPaperNameChars),
      Row(RecordSize, RecordSize, &kRecordSize, kAll, Produce::None),
      Row(RecordVersion2, RecordVersion2, nullptr, kAll, Produce::Number, kValueUShort, 0x1010, Check::Equals, 0x1010),
      Row(RecordVersion1, RecordVersion1, &kVersion5010, kAll, Produce::None),
  }};
}();
static_assert(kRows.size() == 36);

// Searches in table order and the first matching range wins. Null means the setting has no row,
// which is a normal case: its group entry then has no descriptor.
const DescriptorRow* FindRow(DDMID id) {
  for (const DescriptorRow& r : kRows)
    if (id >= r.first && id <= r.last) return &r;
  return nullptr;
}

// ---------------------------------------------------------------- groups

// Each group is one entry of the setting type table's directory.
struct GroupEntry {
  // Must equal the entry's own position in kGroupEntries, because BuiltGroups and
  // GetDescriptorGroup index the array by group number.
  std::int32_t group;
  std::size_t directory_entry;
};
// The order is also the order in which FindDefaultDescriptor tries the ranges. The last entry
// carries kDescriptorGroups as its group and ends that search; it is no group itself.
constexpr std::array<GroupEntry, 13> kGroupEntries = {{
    {0, 7},  // 0x1001-0x1108, the record
    {1, 8},  // 0x1201-0x1220
    {2, 9},  // 0x1401-0x1443
    {3, 10},  // 0x1601-0x2013
    {4, 11},  // the public DEVMODE fields
    {5, 0},  // 0x0101-0x012F, the private DEVMODE part
    {6, 1},
    {7, 2},
    {8, 3},
    {9, 4},
    {10, 5},  // the DEVMODE flags
    {11, 6},  // the settings extension
    {kDescriptorGroups, vorl::kSettingDirectoryEntries},
}};
static_assert(kGroupEntries.size() == 13);

// Settings of a group's range that receive no default.
struct Exclusion {
  // An exclusion holds for this group alone; the same id listed in another group would still
  // become a member there.
  std::int32_t group;
  DDMID first;
  DDMID last;
};
// Both ends of a range are left out, along with every id numbered between them. The tray line
// relies on this: it runs from the first tray's width to the last tray's length and so drops the
// ids in between too.
constexpr auto kExclusions = [] {
  using enum DDMID;
  return std::array<Exclusion, 9>{{
      {3, PrinterReportedValues, vorl::printer_reported_value(vorl::kPrinterReportedValues - 1)},
      {3, vorl::tray_paper_width(0), vorl::tray_paper_length(vorl::kTrayRecords - 1)},
      {4, PrintQuality, YResolution},
      {6, WatermarkFont, WatermarkFont},
      {6, WatermarkFontEscapement, WatermarkFontOrientation},
      {6, WatermarkFontUnderline, WatermarkFontWidth},
      {6, JobText, JobText},
      {7, AnnotationFontEscapement, AnnotationFontWidth},
      {8, SelectedFavourite, SelectedFavourite},
  }};
}();
static_assert(kExclusions.size() == 9);

bool Excluded(std::int32_t group, DDMID id) {
  return std::any_of(kExclusions.begin(), kExclusions.end(),
                     [&](const Exclusion& e) { return e.group == group && id >= e.first && id <= e.last; });
}

// The members of the groups, taken once from the setting type table.
struct Groups {
  // Indexed by group number; within a group the members keep the order of the setting type table.
  std::array<std::vector<DescriptorEntry>, kDescriptorGroups> members;
};

// The groups are built on the first call, and the language makes that initialisation happen once
// even when threads race for it. Nothing changes the vectors afterwards, so pointers to their
// entries stay valid and can be handed to callers.
const Groups& BuiltGroups() {
  static const Groups groups = [] {
    Groups g;
    const auto directory = vorl::SettingTypeTable();
    for (std::int32_t n = 0; n < kDescriptorGroups; ++n) {
      const vorl::SettingRangeEntry& e = directory[kGroupEntries[static_cast<std::size_t>(n)].directory_entry];
      auto& list = g.members[static_cast<std::size_t>(n)];
      // The rows of a range end at the id None. A null row pointer gives an empty group.
      for (const vorl::SettingTypeRow* row = e.rows; row && row->id != DDMID::None; ++row) {
        const DDMID id = row->id;
        if (Excluded(n, id)) continue;
        // The type table may name an id more than once; the first occurrence is kept, so each id
        // appears once in a group.
        if (std::any_of(list.begin(), list.end(), [&](const DescriptorEntry& m) { return m.id == id; })) continue;
        const DescriptorRow* r = FindRow(id);
        // A setting without a row still becomes a member, with a null descriptor. Callers must
        // test the descriptor as well as the entry.
        list.push_back(DescriptorEntry{id, r ? &r->descriptor : nullptr});
      }
    }
    return g;
  }();
  return groups;
}

// ---------------------------------------------------------------- operation 1

bool PutNumber(const DescriptorDefaultArgs& a, std::uint16_t type, std::int64_t number) {
  // The number is staged as 32 bits in an 8-byte buffer, from which StoreTypedValue takes what the
  // type needs. Bits above the low 32 are dropped.
  std::uint8_t bytes[8] = {};
  vbytes::store_u32(bytes, static_cast<std::uint32_t>(number));
  // Clearing all 8 bytes first keeps remains of an earlier value from showing beside a narrow type
  // such as a 16-bit number.
  std::memset(a.slot, 0, 8);
  // On failure the type and size are left as the caller had them, so only the return value tells
  // whether they mean anything.
  if (!StoreTypedValue(type, a.slot, bytes)) return false;
  *a.out_type = type;
  *a.out_size = GetSettingValueSize(a.slot, type, -1);
  return true;
}

// A new text block of `bytes` bytes (at least the text) into the slot.
bool PutText(const DescriptorDefaultArgs& a, std::u16string_view text, std::size_t bytes) {
  // The block is not freed here: once its pointer is in the slot, it belongs to whoever takes the
  // slot's value.
  WCHAR* block = NewGlobalText(text, bytes);
  if (!block) return false;
  std::memset(a.slot, 0, 8);
  // The slot receives the pointer, not the characters. The size reported below is that of the
  // block: the larger of the requested bytes and the text with its terminator. A 10-character text
  // with 0 requested bytes reports 22, and with 64 requested reports 64.
  std::memcpy(a.slot, &block, sizeof block);
  *a.out_type = kValueText;
  *a.out_size = static_cast<std::int32_t>(std::max(bytes, (text.size() + 1) * sizeof(WCHAR)));
  return true;
}

// Answers nonzero once the slot, type and size are filled, and 0 when there is no default or a
// lookup fails. The row decides how the value is made; the id matters only to SlotName, whose row
// covers several settings with different values.
int Produce1(ModelContext* context, const DescriptorRow& row, DDMID id, const DescriptorDefaultArgs& a) {
  std::uint16_t error = 0;
  switch (row.produce) {
    case Produce::None:
      return 0;
    case Produce::Number:
      return PutNumber(a, row.type, row.number);
    case Produce::PrinterName:
      if (!a.printer_name) return 0;
      // 31 characters and the terminator are 32 units of 2 bytes, which is exactly the 64-byte
      // text.
      return PutText(a, TextView(a.printer_name).substr(0, 31), 64);
    case Produce::DmFields: {
      DWORD mask = 0;
      if (!GetSupportedDmFields(context, &mask, kDmUsageDefaults)) return 0;
      // DM_SCALE only while scaling is on, as the sheet's OK and the merge
      // keep it: a sheet left untouched answers the default's own fields.
      ModelDefault scaling;
      // A text default has no number to test, hence the type check first. Only the low 16 bits are
      // compared with 1, and a default that cannot be read counts as scaling off, so DM_SCALE is
      // then removed.
      const bool scaled = GetModelDefault(context, DDMID::ScaleField, scaling, &error) &&
                          scaling.type != model_type::kText && (scaling.number & 0xFFFF) == 1;
      if (!scaled) mask &= ~static_cast<DWORD>(DM_SCALE);
      return PutNumber(a, row.type, mask);
    }
    case Produce::PaperLength:
    case Produce::PaperWidth: {
      std::uint16_t width = 0, height = 0;
      // One lookup gives both measures; the row's produce kind then picks which of them is stored.
      if (!GetDefaultPaperSize(context, DDMID::PaperSize, &width, &height, &error)) return 0;
      return PutNumber(a, row.type, row.produce == Produce::PaperWidth ? width : height);
    }
    case Produce::DmColor: {
      ModelDefault print_colour;
      // A default that cannot be read, or is a text, counts as not mono, so the answer falls back
      // to 2.
      const bool mono = GetModelDefault(context, DDMID::PrintColor, print_colour, &error) &&
                        print_colour.type != model_type::kText && (print_colour.number & 0xFFFF) == 1;
      return PutNumber(a, row.type, mono ? 1 : 2);
    }
    case Produce::FormName: {
      // The smart pointer frees the looked-up name when the case ends, which is why PutText must
      // copy it into a block of its own.
      GlobalPtr<WCHAR> name(GetDefaultPaperName(context, DDMID::PaperSize, &error));
      // dmFormName holds 31 characters.
      return name && PutText(a, TextView(name.get()).substr(0, 31), 64);
    }
    case Produce::ModelName: {
      const ModelText name = GetModelName(context, &error);
      // Asking for 0 bytes lets the text alone set the size, so the name is not cut.
      return name.present() && PutText(a, name.view(), 0);
    }
    case Produce::EmptyText:
      return PutText(a, u"", static_cast<std::size_t>(row.number));
    case Produce::StampFont: {
      // GPTR gives fixed, zeroed memory, so the returned handle can be used directly as the
      // pointer to the font.
      auto* font = static_cast<LOGFONTW*>(GlobalAlloc(GPTR, sizeof(LOGFONTW)));
      if (!font) return 0;
      // The slot has not been touched yet, so the font must be freed here or nobody would hold it.
      if (!DefaultStampFontFromStore(font)) {
        GlobalFree(font);
        return 0;
      }
      std::memset(a.slot, 0, 8);
      // From here the font belongs to the holder of the slot and must not be freed in this
      // function.
      std::memcpy(a.slot, &font, sizeof font);
      *a.out_type = kValueLogFont;
      *a.out_size = static_cast<std::int32_t>(sizeof(LOGFONTW));
      return 1;
    }
    case Produce::StampFace: {
      LOGFONTW font{};
      if (!DefaultStampFontFromStore(&font)) return 0;
      // The view spans the whole array, so the search for the terminator cannot run past it.
      // "Arial" is found to end at 5 and is kept whole; with no terminator the search gives the
      // largest size_t and the limit of 31 applies.
      const std::u16string_view face(font.lfFaceName, std::size(font.lfFaceName));
      return PutText(a, face.substr(0, std::min<std::size_t>(face.find(u'\0'), 31)), 64);
    }
    case Produce::SlotWidth:
    case Produce::SlotHeight: {
      // The lookup takes a typed value rather than a number, so the 9 is laid out in an 8-byte
      // slot. The id plays no part: every user-defined paper slot starts with this same size.
      alignas(8) std::uint8_t a4[8] = {};
      vbytes::store_u16(a4, 9);
      std::uint16_t width = 0, height = 0;
      if (!GetPaperSizesForValue(context, DDMID::PaperSize, a4, &width, &height, nullptr, nullptr, &error))
        return 0;
      return PutNumber(a, row.type, row.produce == Produce::SlotWidth ? width : height);
    }
    case Produce::SlotName: {
      WCHAR name[kCustomPaperNameChars] = {};
      // The index is the distance from the row's first id: the first setting gives 0, the next 1.
      // This needs the name ids to be consecutive.
      if (!MakeUserDefinedPaperName(static_cast<UINT>(vorl::to_u16(id) - vorl::to_u16(row.first)), name,
                                    kCustomPaperNameChars))
        return 0;
      return PutText(a, name, static_cast<std::size_t>(row.number));
    }
  }
  return 0;
}

// ---------------------------------------------------------------- operations 2 and 16

// 1 valid, 0 not, -1 when the model could not be read to answer.
int Check2(ModelContext* context, const DescriptorRow& row, std::uint16_t operation, const DescriptorCheckArgs& a) {
  // A missing value is invalid under every check, even SecondOnly.
  if (!a.value) return 0;
  // Converted once for the numeric checks, so they compare integers whatever type the caller's
  // value has. ModelName does not use the result and reads the value as a text pointer.
  const std::int32_t v = TypedValueToInt(a.type, a.value);
  switch (row.check) {
    case Check::Invalid:
      return 0;
    case Check::Equals:
      return v == row.a;
    case Check::OneOf:
      return v == row.a || v == row.b || v == row.c;
    case Check::Range:
      // Both ends are valid: Collate, with 0 and 1, accepts 0 and 1 and refuses 2.
      return v >= row.a && v <= row.b;
    case Check::Positive:
      return v > 0;
    case Check::Copies:
      // The second check does not read the model, so a count above the model's limit still passes
      // here while operation 2 refuses it.
      if (operation == kDescriptorSecondCheck) return v > 0;
      return v != 0 && v <= GetModelCopiesLimit(context);
    case Check::IcmRange: {
      std::uint16_t os = 0;
      // If the system code cannot be obtained the test fails and the range 1 to 4 below applies.
      if (GetOsCode(&os) == 1 && (os == kOs95 || os == kOsNt4)) return 1;
      return v >= 1 && v <= 4;
    }
    case Check::SecondOnly:
      return operation == kDescriptorSecondCheck ? 1 : 0;
    case Check::ModelName: {
      // The value is read as a pointer below, so any other type must be turned away first.
      if (a.type != kValueText) return 0;
      const WCHAR* text = nullptr;
      // The value holds the text's address; copying the bytes avoids assuming that the value is
      // aligned for a pointer.
      std::memcpy(&text, a.value, sizeof text);
      if (!text) return 0;
      std::uint16_t error = 0;
      // The error decides what a missing name means. With no context, or with kModelUiOk or
      // kModelUiNotFound, the answer is a plain 0; any other error gives -1, so callers must not
      // treat every nonzero answer as valid.
      const ModelText name = GetModelName(context, &error);
      // A name that could not be read says nothing of the caller's: taken
      // for another model's, its whole private part would give way.
      if (!name.present()) return error == kModelUiOk || error == kModelUiNotFound || !context ? 0 : -1;
      // The comparison is exact, including upper and lower case.
      return name.view() == std::u16string_view(text);
    }
  }
  return 0;
}

// ---------------------------------------------------------------- operations 4 and 8

// The number of names of a NUL-separated list ended by an empty name.
std::int32_t CountNames(const WCHAR* names) {
  std::int32_t n = 0;
  // Each step skips a name and its terminator. A list of "A", "BC" and the closing empty name
  // counts 2; a null list counts 0.
  for (const WCHAR* p = names; p && *p; p += std::char_traits<char16_t>::length(p) + 1) ++n;
  return n;
}

const WCHAR* NthName(const WCHAR* names, std::int32_t index) {
  // The index starts at 0. The result points into the list itself, and an index that is negative
  // or past the last name gives null.
  const WCHAR* p = names;
  for (std::int32_t i = 0; p && *p; p += std::char_traits<char16_t>::length(p) + 1, ++i)
    if (i == index) return p;
  return nullptr;
}

// Texts handed back by operation 8 stay valid until its next call.
WCHAR* EntryTextBuffer() {
  // Each thread has its own buffer, so calls on different threads do not overwrite each other's
  // text.
  static thread_local WCHAR buffer[260];
  return buffer;
}

const WCHAR* HoldText(std::u16string_view text) {
  WCHAR* buffer = EntryTextBuffer();
  // Longer texts are cut to 259 characters, which leaves the last place for the terminator.
  const std::size_t n = std::min<std::size_t>(text.size(), 259);
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = 0;
  return buffer;
}

// Tells a caller how many entries to ask for; EntryText must answer the same indexes, so a change
// to a count here needs a matching change there.
int Shape(ModelContext* context, const DescriptorRow& row, const ListShapeArgs& a) {
  if (!a.list) return 0;
  switch (row.hook) {
    case ListHook::None:
      return 0;
    case ListHook::Copies:
      a.list->kind = kOptionListRange;
      // EntryText answers the three entries as 1, the model's copies limit and 1; with a limit of
      // 99 that is 1, 99, 1.
      a.list->count = 3;
      return 1;
    case ListHook::StampNames:
      a.list->kind = kOptionListEnum;
      // The extra one is entry 0, the choice of no stamp. Two stamp names give a count of 3, and
      // no names at all still give 1.
      a.list->count = CountNames(a.extra ? a.extra->texts : nullptr) + 1;
      return 1;
    case ListHook::FaceNames:
      // The caller supplies the number of faces as the descriptor argument; 0 means there is no
      // list to describe.
      if (a.descriptor_arg == 0) return 0;
      a.list->kind = kOptionListEnum;
      a.list->count = a.descriptor_arg;
      return 1;
  }
  (void)context;
  return 0;
}

int EntryText(ModelContext* context, const DescriptorRow& row, const EntryTextArgs& a) {
  if (!a.text || !a.value || !a.value_type) return 0;
  // Cleared before anything can fail, so a refused index leaves 8 zero bytes and no old pointer.
  // It also zeroes what a narrow value does not fill.
  std::memset(a.value, 0, 8);
  switch (row.hook) {
    case ListHook::None:
      return 0;
    case ListHook::Copies: {
      if (a.index < 0 || a.index > 2) return 0;
      const std::int32_t v = a.index == 1 ? GetModelCopiesLimit(context) : 1;
      WCHAR text[16];
      if (!FormatTypedValue(kValueInt32, &v, text)) return 0;
      // The text is formatted from the full 32-bit number, while the value keeps its low 16 bits
      // to match the short type reported below.
      vbytes::store_u16(static_cast<std::uint8_t*>(a.value), static_cast<std::uint16_t>(v));
      *a.value_type = kValueShort;
      *a.text = HoldText(text);
      return 1;
    }
    case ListHook::StampNames: {
      // pass2 carries the stamp names of the list's extra block.
      const auto* names = static_cast<const WCHAR*>(a.pass2);
      // The names must be the list that Shape counted, or the indexes would not match its count.
      const WCHAR* text = nullptr;
      if (a.index == 0) {
        // The entry for no stamp: its text from the resource file, an empty value.
        static constexpr WCHAR kEmpty[] = u"";
        WCHAR none[128] = {};
        // Without a resource module, or if the string cannot be loaded, the buffer stays empty;
        // the entry is still answered.
        if (a.resources) LoadStringW(a.resources, vorlres::id(vorlres::StringId::kNoStamp), none, 128);
        *a.text = HoldText(none);
        // The value hands out this address after the function returns, which is why the empty text
        // is static and not a local array.
        text = kEmpty;
      } else {
        // Entry 0 is taken by the no-stamp choice, so entry 1 is name 0 and entry 3 is name 2. An
        // index with no name behind it gives null and answers 0.
        text = NthName(names, a.index - 1);
        if (!text) return 0;
        *a.text = HoldText(text);
      }
      // The value points at the stamp name in the caller's list, while the display text is a copy
      // in the thread's buffer. The value is therefore good for as long as the list is, and the
      // text only until the next call.
      std::memcpy(a.value, &text, sizeof text);
      *a.value_type = kValueText;
      return 1;
    }
    case ListHook::FaceNames: {
      const auto* faces = static_cast<const WCHAR* const*>(a.pass1);
      // pass1 is an array of pointers to face names; a null entry at the index answers 0.
      if (!faces || a.index < 0 || !faces[a.index]) return 0;
      const WCHAR* face = faces[a.index];
      *a.text = HoldText(face);
      // As with stamp names, the value refers to the caller's own string and does not copy it.
      std::memcpy(a.value, &face, sizeof face);
      *a.value_type = kValueText;
      return 1;
    }
  }
  return 0;
}

}  // namespace

// The operation fixes which structure args must point to, since each case casts without any means
// of checking. The operations mask of the descriptor is not looked at here, so the row's produce,
// check and hook alone decide the answer. An id without a row, null args or an unknown operation
// gives 0.
int DefaultDescriptorHandler(ModelContext* context, std::uint16_t operation, DDMID id, void* args) {
  const DescriptorRow* row = FindRow(id);
  if (!row || !args) return 0;
  switch (operation) {
    case kDescriptorDefault: {
      const auto& a = *static_cast<const DescriptorDefaultArgs*>(args);
      if (!a.out_type || !a.slot || !a.out_size) return 0;
      // Reduces the result to 1 or 0.
      return Produce1(context, *row, id, a) ? 1 : 0;
    }
    case kDescriptorValidate:
    case kDescriptorSecondCheck:
      // Passed on unchanged, so the -1 of a model that could not be read reaches the caller.
      return Check2(context, *row, operation, *static_cast<const DescriptorCheckArgs*>(args));
    case kDescriptorListShape:
      return Shape(context, *row, *static_cast<const ListShapeArgs*>(args));
    case kDescriptorEntryText:
      return EntryText(context, *row, *static_cast<const EntryTextArgs*>(args));
    default:
      return 0;
  }
}

// Returns the group's entry for the id, whose descriptor may still be null. Null means that the id
// lies in no group's range or was left out of its group.
const DescriptorEntry* FindDefaultDescriptor(DDMID id) {
  const Groups& groups = BuiltGroups();
  const auto directory = vorl::SettingTypeTable();
  for (const GroupEntry& group : kGroupEntries) {
    // Stops before the closing entry, whose directory index must not be used to read the
    // directory.
    if (group.group == kDescriptorGroups) break;
    const vorl::SettingRangeEntry& e = directory[group.directory_entry];
    if (vorl::to_u16(id) < e.first || vorl::to_u16(id) > e.last) continue;
    const auto& members = groups.members[static_cast<std::size_t>(group.group)];
    // A group without members does not settle the matter; a later group whose range also holds the
    // id may.
    if (members.empty()) continue;
    for (const DescriptorEntry& e : members)
      if (e.id == id) return &e;
    // The first group with members whose range holds the id decides. An excluded id therefore ends
    // here, without a look at later groups.
    return nullptr;
  }
  return nullptr;
}

bool GetDescriptorGroup(std::int32_t group, const DescriptorEntry** entries, std::uint16_t* count,
                        std::int16_t* store) {
  // Each output is optional, and a null pointer for one means the caller does not want it.
  const auto set = [&](const DescriptorEntry* e, std::uint16_t n, std::int16_t s) {
    if (entries) *entries = e;
    if (count) *count = n;
    if (store) *store = s;
  };
  // The outputs are cleared as well, so a caller that ignores the result sees an empty group. A
  // valid group without members also gives a null pointer and a count of 0, but answers true with
  // its real store.
  if (group < 0 || group >= kDescriptorGroups) {
    set(nullptr, 0, 0);
    return false;
  }
  // The array handed out belongs to the static groups: callers must not free it, and it stays
  // valid after the call.
  const auto& members = BuiltGroups().members[static_cast<std::size_t>(group)];
  const std::size_t entry = kGroupEntries[static_cast<std::size_t>(group)].directory_entry;
  set(members.empty() ? nullptr : members.data(), static_cast<std::uint16_t>(members.size()),
      static_cast<std::int16_t>(vorl::to_u16(vorl::SettingTypeTable()[entry].store)));
  return true;
}
