// The default descriptor table, its groups and id ranges, and the handler
// that produces, checks and lists the settings the table describes.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "default_settings.h"
#include "global_text.h"
#include "model_context.h"
#include "option_lists.h"
#include "papers_forms.h"
#include "paper_slots.h"
#include "settings_records.h"
#include "settings_model_hooks.h"
#include "text_services.h"
#include "utilities.h"
#include "vorldata/setting_table.h"
#include "vplat/bytes.h"
#include "win_handles.h"

namespace {

// How operation 1 produces a setting's default.
enum class Produce : std::uint8_t {
  None,         // the constant, or nothing (the handler answers 0)
  Number,       // the row's number in the row's type
  PrinterName,  // the printer name, at most 31 characters, in a 64-byte text
  DmFields,     // the supported DEVMODE fields for usage 1
  PaperLength,  // of the model's default paper of setting 8
  PaperWidth,
  DmColor,      // 1 when the model's default of setting 345 is 1, else 2
  FormName,     // name of the model's default paper of setting 8
  ModelName,
  EmptyText,    // an empty text of the row's size
  StampFont,    // the default stamp font (LOGFONTW)
  StampFace,    // its face name in a 64-byte text
  SlotWidth,    // width of the paper that value 9 of setting 8 names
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

// The resource text of the stamp list's first entry (no stamp).
constexpr UINT kNoStampStringId = 426;

// What operations 4 and 8 give.
enum class ListHook : std::uint8_t { None, Copies, StampNames, FaceNames };

// One row serves all ids from first to last, both included. The descriptor is held in the row
// itself because the group entries keep pointers to it, which works since kRows has static
// storage.
struct DescriptorRow {
  std::uint16_t first;
  std::uint16_t last;
  DefaultDescriptor descriptor;
  Produce produce;
  std::uint16_t type;          // of a produced number or text
  std::int32_t number;         // of Produce::Number; bytes of an empty text
  Check check;
  std::int32_t a, b, c;        // the check's values
  ListHook hook;
};

constexpr std::uint64_t kAll = kDescriptorAllOperations;
// For settings that can be checked but have no default to produce. DefaultDescriptorHandler does
// not look at this mask; it goes by the row's produce, check and hook.
constexpr std::uint64_t kChecks = kDescriptorValidate | kDescriptorSecondCheck;

constexpr DescriptorConstant kVersion5010{1, kValueUShort, 0x5010, nullptr, 0};
constexpr DescriptorConstant kRecordSize{1, kValueUShort, 4472, nullptr, 0};
// The constant of two byte settings that take the model's default; not used.
constexpr DescriptorConstant kUnusedByte{1, kValueByte, 0, nullptr, 0};

// The rows need the handler's address while the handler reads the rows through FindRow, so the
// table relies on the earlier declaration of the handler.
constexpr DescriptorHandler H = &DefaultDescriptorHandler;

// The defaults keep short rows meaningful: without a check, operations 2 and 16 answer 0, and
// without a hook, operations 4 and 8 answer 0. Passing handler as false leaves the descriptor's
// handler null.
constexpr DescriptorRow Row(std::uint16_t first, std::uint16_t last, const DescriptorConstant* constant,
                            std::uint64_t ops, Produce produce, std::uint16_t type = 0, std::int32_t number = 0,
                            Check check = Check::Invalid, std::int32_t a = 0, std::int32_t b = 0,
                            std::int32_t c = 0, ListHook hook = ListHook::None, bool handler = true) {
  return DescriptorRow{first, last, DefaultDescriptor{constant, handler ? H : nullptr, ops}, produce, type, number,
                       check, a, b, c, hook};
}

// Ranges ascend and do not overlap, which matters because FindRow takes the first match. A row
// with a constant uses Produce::None, so its default comes from the constant and the handler
// answers 0. The three slot rows cover 20 ids each, in the same slot order: 0x1701, 0x1715 and
// 0x1729 belong to the first slot.
constexpr std::array<DescriptorRow, 36> kRows = {{
    Row(0x0001, 0x0001, nullptr, kAll, Produce::PrinterName, kValueText, 64),
    Row(0x0002, 0x0002, nullptr, kAll, Produce::Number, kValueUShort, 0x0401, Check::Equals, 0x0401),
    Row(0x0003, 0x0003, &kVersion5010, kAll, Produce::None),
    Row(0x0004, 0x0004, nullptr, kAll, Produce::Number, kValueUShort, 220, Check::OneOf, 220, 1532, 212),
    Row(0x0005, 0x0005, nullptr, kAll, Produce::Number, kValueUShort, 1312, Check::Equals, 1312),
    Row(0x0006, 0x0006, nullptr, kAll, Produce::DmFields, kValueULong),
    Row(0x0007, 0x0007, nullptr, kChecks, Produce::None, 0, 0, Check::OneOf, 1, 2, 2),
    Row(0x0009, 0x0009, nullptr, kAll, Produce::PaperLength, kValueShort),
    Row(0x000A, 0x000A, nullptr, kAll, Produce::PaperWidth, kValueShort),
    Row(0x000B, 0x000B, nullptr, kChecks, Produce::None, 0, 0, Check::Positive),
    Row(0x000C, 0x000C, nullptr, kAll, Produce::Number, kValueShort, 1, Check::Copies, 0, 0, 0, ListHook::Copies),
    Row(0x000D, 0x000D, nullptr, kDescriptorSecondCheck, Produce::None, 0, 0, Check::Positive),
    Row(0x000F, 0x000F, nullptr, kAll, Produce::DmColor, kValueShort, 0, Check::Range, 1, 2),
    Row(0x0010, 0x0010, nullptr, kDescriptorSecondCheck, Produce::None, 0, 0, Check::Range, 1, 3),
    Row(0x0011, 0x0011, nullptr, kChecks, Produce::None, 0, 0, Check::Range, 1, 4),
    Row(0x0012, 0x0012, nullptr, kChecks, Produce::None, 0, 0, Check::Range, 0, 1),
    Row(0x0013, 0x0013, nullptr, kAll, Produce::FormName, kValueText, 64),
    Row(0x0016, 0x0016, nullptr, kAll, Produce::Number, kValueULong, 1, Check::IcmRange),
    Row(0x0017, 0x0017, nullptr, kChecks, Produce::None, 0, 0, Check::IcmRange),
    Row(0x0018, 0x0019, nullptr, 0, Produce::None, 0, 0, Check::SecondOnly),
    Row(0x0101, 0x0101, &kVersion5010, kAll, Produce::None),
    Row(0x0102, 0x0102, nullptr, kAll, Produce::Number, kValueUShort, 0x1010, Check::Equals, 0x1010),
    Row(0x0103, 0x0103, nullptr, kAll, Produce::ModelName, kValueText, 0, Check::ModelName),
    Row(0x012A, 0x012A, nullptr, kAll, Produce::EmptyText, kValueText, 66, Check::Invalid, 0, 0, 0,
        ListHook::StampNames),
    Row(0x0131, 0x0131, nullptr, kAll, Produce::EmptyText, kValueText, 64, Check::Invalid, 0, 0, 0,
        ListHook::FaceNames),
    Row(0x0165, 0x0165, nullptr, kAll, Produce::StampFont, kValueLogFont),
    Row(0x0166, 0x0166, nullptr, kAll, Produce::StampFace, kValueText, 64, Check::Invalid, 0, 0, 0,
        ListHook::FaceNames),
    Row(0x01B7, 0x01B7, &kUnusedByte, 0, Produce::None, 0, 0, Check::Invalid, 0, 0, 0, ListHook::None, false),
    Row(0x01CF, 0x01CF, &kUnusedByte, 0, Produce::None, 0, 0, Check::Invalid, 0, 0, 0, ListHook::None, false),
    Row(0x0701, 0x0701, &kVersion5010, kAll, Produce::None),
    Row(0x1701, 0x1714, nullptr, kAll, Produce::SlotWidth, kValueUShort),
    Row(0x1715, 0x1728, nullptr, kAll, Produce::SlotHeight, kValueUShort),
    Row(0x1729, 0x173C, nullptr, kAll, Produce::SlotName, kValueText, 2 * kCustomPaperNameChars),
    Row(0x200A, 0x200A, &kRecordSize, kAll, Produce::None),
    Row(0x200B, 0x200B, nullptr, kAll, Produce::Number, kValueUShort, 0x1010, Check::Equals, 0x1010),
    Row(0x200C, 0x200C, &kVersion5010, kAll, Produce::None),
}};
static_assert(kRows.size() == 36);

// Null means that the table has no row for the id, such as 0x0008. The handler then answers 0 and
// a group entry gets a null descriptor.
const DescriptorRow* FindRow(std::uint16_t id) {
  for (const DescriptorRow& r : kRows)
    if (id >= r.first && id <= r.last) return &r;
  return nullptr;
}

// ---------------------------------------------------------------- groups

struct IdRange {
  std::int32_t group;
  std::uint16_t first;
  std::uint16_t last;
  // Handed unchanged to the caller of GetDescriptorGroup; nothing in this file acts on it.
  std::int16_t store;
};
// Row n must describe group n, because BuiltGroups and GetDescriptorGroup index this array by
// group number. The order also sets the order of a repair pass: ResolveSettingDefaults walks the
// groups by number, so ids from 0x1001 come before those from 0x0001. The last row only ends the
// search in FindDefaultDescriptor.
constexpr std::array<IdRange, 13> kIdRanges = {{
    {0, 0x1001, 0x1108, 2},
    {1, 0x1201, 0x1220, 2},
    {2, 0x1401, 0x1443, 2},
    {3, 0x1601, 0x2013, 2},
    {4, 0x0001, 0x0019, 0},
    {5, 0x0101, 0x012F, 0},
    {6, 0x0130, 0x015F, 0},
    {7, 0x0160, 0x018F, 0},
    {8, 0x0190, 0x01BF, 0},
    {9, 0x01C0, 0x01CF, 0},
    {10, 0x0501, 0x0560, 0},
    {11, 0x0701, 0x0761, 1},
    {kDescriptorGroups, 0, 0, 0},
}};
static_assert(kIdRanges.size() == 13);

// Settings of a group's range that receive no default.
struct Exclusion {
  std::int32_t group;
  std::uint16_t first;
  std::uint16_t last;
};
// Both bounds are included, and an exclusion acts only within its own group. An excluded id never
// becomes a member, so FindDefaultDescriptor answers null for it and a repair pass does not visit
// it.
constexpr std::array<Exclusion, 9> kExclusions = {{
    {3, 0x1601, 0x1616},
    {3, 0x182E, 0x184B},
    {4, 0x0014, 0x0015},
    {6, 0x0130, 0x0130},
    {6, 0x0135, 0x0136},
    {6, 0x0138, 0x013F},
    {6, 0x0149, 0x0149},
    {7, 0x016A, 0x0174},
    {8, 0x01BA, 0x01BA},
}};
static_assert(kExclusions.size() == 9);

bool Excluded(std::int32_t group, std::uint16_t id) {
  return std::any_of(kExclusions.begin(), kExclusions.end(),
                     [&](const Exclusion& e) { return e.group == group && id >= e.first && id <= e.last; });
}

// The members of the groups, taken once from the setting type table.
struct Groups {
  std::array<std::vector<DescriptorEntry>, kDescriptorGroups> members;
};

// The function-local static is built on the first call, with initialization guarded by the
// language against concurrent first calls. The vectors are not changed afterwards, so the entry
// pointers that FindDefaultDescriptor and GetDescriptorGroup give out stay valid.
const Groups& BuiltGroups() {
  static const Groups groups = [] {
    Groups g;
    const auto directory = vorl::SettingDirectory();
    for (std::int32_t n = 0; n < kDescriptorGroups; ++n) {
      const IdRange& range = kIdRanges[static_cast<std::size_t>(n)];
      for (const vorl::SettingRangeEntry& e : directory) {
        // Both bounds must equal those of a directory entry. A range edited in kIdRanges alone
        // would match nothing and leave its group empty.
        if (e.first != range.first || e.last != range.last || !e.rows) continue;
        auto& list = g.members[static_cast<std::size_t>(n)];
        // A row with id 0 ends the list; there is no other bound on this walk.
        for (const vorl::SettingTypeRow* row = e.rows; vorl::to_u16(row->id) != 0; ++row) {
          const std::uint16_t id = vorl::to_u16(row->id);
          if (Excluded(n, id)) continue;
          // For an id listed more than once, the first occurrence sets its place in the group and
          // later ones are dropped.
          if (std::any_of(list.begin(), list.end(), [&](const DescriptorEntry& m) { return m.id == id; })) continue;
          const DescriptorRow* r = FindRow(id);
          // A setting without a row is still a member, with a null descriptor, so users of an
          // entry must test the pointer.
          list.push_back(DescriptorEntry{id, r ? &r->descriptor : nullptr});
        }
        break;
      }
    }
    return g;
  }();
  return groups;
}

// ---------------------------------------------------------------- operation 1

bool PutNumber(const DescriptorDefaultArgs& a, std::uint16_t type, std::int64_t number) {
  // The parameter is 64 bits wide so that a DWORD mask with its top bit set arrives as a positive
  // number; the cast below then keeps the same 32 bits.
  std::uint8_t bytes[8] = {};
  vbytes::store_u32(bytes, static_cast<std::uint32_t>(number));
  // The whole slot is cleared first, so a two-byte type leaves no old bytes behind it. When
  // StoreTypedValue refuses the type, the slot stays zero and out_type and out_size are not
  // written.
  std::memset(a.slot, 0, 8);
  if (!StoreTypedValue(type, a.slot, bytes)) return false;
  *a.out_type = type;
  *a.out_size = GetSettingValueSize(a.slot, type, -1);
  return true;
}

// A new text block of `bytes` bytes (at least the text) into the slot.
bool PutText(const DescriptorDefaultArgs& a, std::u16string_view text, std::size_t bytes) {
  // On success the slot holds the only pointer to this block, so ownership goes to whoever takes
  // the slot. The reported size is the larger of bytes and the text with its NUL: a five-character
  // text with bytes 0 reports 12.
  WCHAR* block = NewGlobalText(text, bytes);
  if (!block) return false;
  // The pointer may be narrower than the slot's 8 bytes, so the rest is zeroed before it is copied
  // in.
  std::memset(a.slot, 0, 8);
  std::memcpy(a.slot, &block, sizeof block);
  *a.out_type = kValueText;
  *a.out_size = static_cast<std::int32_t>(std::max(bytes, (text.size() + 1) * sizeof(WCHAR)));
  return true;
}

int Produce1(ModelContext* context, const DescriptorRow& row, std::uint16_t id, const DescriptorDefaultArgs& a) {
  // Filled by the model lookups but not passed on; the caller learns of a failure only through the
  // answer 0.
  std::uint16_t error = 0;
  switch (row.produce) {
    case Produce::None:
      return 0;
    case Produce::Number:
      return PutNumber(a, row.type, row.number);
    case Produce::PrinterName:
      if (!a.printer_name) return 0;
      // 31 characters and the NUL take exactly the 64 bytes of the block: 32 times 2.
      return PutText(a, TextView(a.printer_name).substr(0, 31), 64);
    case Produce::DmFields: {
      DWORD mask = 0;
      return GetSupportedDmFields(context, &mask, kDmUsageDefaults) && PutNumber(a, row.type, mask);
    }
    case Produce::PaperLength:
    case Produce::PaperWidth: {
      std::uint16_t width = 0, height = 0;
      // Both settings ask for the same paper and then pick one side, which keeps length and width
      // consistent with each other. Length is the height.
      if (!GetDefaultPaperSize(context, kPaperSizeSetting, &width, &height, &error)) return 0;
      return PutNumber(a, row.type, row.produce == Produce::PaperWidth ? width : height);
    }
    case Produce::DmColor: {
      ModelDefault print_colour;
      // A failed lookup or a text default is no error here: it leaves mono false and the setting
      // gets 2. Only the low 16 bits of the model's number are compared.
      const bool mono = GetModelDefault(context, 345, print_colour, &error) &&
                        print_colour.type != model_type::kText && (print_colour.number & 0xFFFF) == 1;
      return PutNumber(a, row.type, mono ? 1 : 2);
    }
    case Produce::FormName: {
      // The name is released at the end of this case, after PutText has made its own block from
      // it.
      GlobalPtr<WCHAR> name(GetDefaultPaperName(context, kPaperSizeSetting, &error));
      // dmFormName holds 31 characters.
      return name && PutText(a, TextView(name.get()).substr(0, 31), 64);
    }
    case Produce::ModelName: {
      const ModelText name = GetModelName(context, &error);
      // With bytes 0 the size follows the text, so the name is not cut to a fixed field as the
      // printer and form names are.
      return name.present() && PutText(a, name.view(), 0);
    }
    case Produce::EmptyText:
      return PutText(a, u"", static_cast<std::size_t>(row.number));
    case Produce::StampFont: {
      // Owned here only until its pointer is in the slot. The failure path below has to free it,
      // since nothing else knows of it yet.
      auto* font = static_cast<LOGFONTW*>(GlobalAlloc(GPTR, sizeof(LOGFONTW)));
      if (!font) return 0;
      if (!DefaultStampFontFromStore(font)) {
        GlobalFree(font);
        return 0;
      }
      std::memset(a.slot, 0, 8);
      std::memcpy(a.slot, &font, sizeof font);
      *a.out_type = kValueLogFont;
      *a.out_size = static_cast<std::int32_t>(sizeof(LOGFONTW));
      return 1;
    }
    case Produce::StampFace: {
      LOGFONTW font{};
      if (!DefaultStampFontFromStore(&font)) return 0;
      // The view spans the whole array, so the search for the NUL cannot run past it. If there is
      // none, find gives npos and the minimum still limits the face name to 31 characters.
      const std::u16string_view face(font.lfFaceName, std::size(font.lfFaceName));
      return PutText(a, face.substr(0, std::min<std::size_t>(face.find(u'\0'), 31)), 64);
    }
    case Produce::SlotWidth:
    case Produce::SlotHeight: {
      // An 8-byte buffer laid out like a setting's slot, holding the value 9. The id plays no
      // part, so every user-defined slot starts with the same width and height.
      alignas(8) std::uint8_t a4[8] = {};
      vbytes::store_u16(a4, 9);
      std::uint16_t width = 0, height = 0;
      if (!GetPaperSizesForValue(context, kPaperSizeSetting, a4, &width, &height, nullptr, nullptr, &error))
        return 0;
      return PutNumber(a, row.type, row.produce == Produce::SlotWidth ? width : height);
    }
    case Produce::SlotName: {
      WCHAR name[kCustomPaperNameChars] = {};
      // The slot number counts from 0: id 0x1729 gives 0 and id 0x172C gives 3. It depends on the
      // row's first id, so splitting the row would restart the numbering.
      if (!MakeUserDefinedPaperName(static_cast<UINT>(id - row.first), name, kCustomPaperNameChars)) return 0;
      return PutText(a, name, static_cast<std::size_t>(row.number));
    }
  }
  return 0;
}

// ---------------------------------------------------------------- operations 2 and 16

int Check2(ModelContext* context, const DescriptorRow& row, std::uint16_t operation, const DescriptorCheckArgs& a) {
  // Applies to every check, so even those that accept any value answer 0 when no value is given.
  if (!a.value) return 0;
  const std::int32_t v = TypedValueToInt(a.type, a.value);
  switch (row.check) {
    case Check::Invalid:
      return 0;
    case Check::Equals:
      return v == row.a;
    case Check::OneOf:
      // A row with only two values repeats one of them. Setting 0x0007 takes 1 and 2 and gives 2
      // twice, because c left at its default would admit 0 as well.
      return v == row.a || v == row.b || v == row.c;
    case Check::Range:
      return v >= row.a && v <= row.b;
    case Check::Positive:
      return v > 0;
    case Check::Copies:
      // The second check leaves the model out, so a count of 150 passes here even where the
      // model's limit is 99 and operation 2 refuses it.
      if (operation == kDescriptorSecondCheck) return v > 0;
      return v != 0 && v <= GetModelCopiesLimit(context);
    case Check::IcmRange: {
      std::uint16_t os = 0;
      // If the system code cannot be obtained, the check falls through to the range 1 to 4.
      if (GetOsCode(&os) == 1 && (os == kOs95 || os == kOsNt4)) return 1;
      return v >= 1 && v <= 4;
    }
    case Check::SecondOnly:
      return operation == kDescriptorSecondCheck ? 1 : 0;
    case Check::ModelName: {
      // Must come before the copy below, which takes the bytes of the value as a pointer; for a
      // number they would not be one.
      if (a.type != kValueText) return 0;
      const WCHAR* text = nullptr;
      std::memcpy(&text, a.value, sizeof text);
      std::uint16_t error = 0;
      const ModelText name = GetModelName(context, &error);
      // The null test has to come first, since a string view must not be built from a null
      // pointer. The comparison is exact, including case.
      return text && name.present() && name.view() == std::u16string_view(text);
    }
  }
  return 0;
}

// ---------------------------------------------------------------- operations 4 and 8

// The number of names of a NUL-separated list ended by an empty name.
std::int32_t CountNames(const WCHAR* names) {
  std::int32_t n = 0;
  // Each step skips a name and its NUL; landing on another NUL ends the list. The names "A" and
  // "B" followed by the empty name give 2, and a null list gives 0.
  for (const WCHAR* p = names; p && *p; p += std::char_traits<char16_t>::length(p) + 1) ++n;
  return n;
}

// The same walk as in CountNames, with index counting from 0. The result points into the list and
// is not a copy. A negative index or one past the last name gives null.
const WCHAR* NthName(const WCHAR* names, std::int32_t index) {
  const WCHAR* p = names;
  for (std::int32_t i = 0; p && *p; p += std::char_traits<char16_t>::length(p) + 1, ++i)
    if (i == index) return p;
  return nullptr;
}

// Texts handed back by operation 8 stay valid until its next call.
WCHAR* EntryTextBuffer() {
  // One buffer per thread, so list building on one thread does not overwrite the text that another
  // is still reading.
  static thread_local WCHAR buffer[260];
  return buffer;
}

const WCHAR* HoldText(std::u16string_view text) {
  WCHAR* buffer = EntryTextBuffer();
  // Leaves room for the NUL in the 260 characters; longer texts are cut without notice to the
  // caller.
  const std::size_t n = std::min<std::size_t>(text.size(), 259);
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = 0;
  return buffer;
}

int Shape(ModelContext* context, const DescriptorRow& row, const ListShapeArgs& a) {
  if (!a.list) return 0;
  switch (row.hook) {
    case ListHook::None:
      return 0;
    case ListHook::Copies:
      a.list->kind = kOptionListRange;
      // Must agree with EntryText, which answers indexes 0 to 2 for this hook.
      a.list->count = 3;
      return 1;
    case ListHook::StampNames:
      a.list->kind = kOptionListEnum;
      // The extra one is the entry for no stamp at index 0. Four stamp names give 5 entries, and a
      // missing extra block still gives 1.
      a.list->count = CountNames(a.extra ? a.extra->texts : nullptr) + 1;
      return 1;
    case ListHook::FaceNames:
      // The caller passes the number of faces in descriptor_arg; with none there is no list to
      // shape.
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
  // Done before the hook is looked at, so a call that answers 0 from here on leaves a zero value.
  // The text and the value type are written only on success.
  std::memset(a.value, 0, 8);
  switch (row.hook) {
    case ListHook::None:
      return 0;
    case ListHook::Copies: {
      if (a.index < 0 || a.index > 2) return 0;
      // With a limit of 99 the three entries are 1, 99 and 1.
      const std::int32_t v = a.index == 1 ? GetModelCopiesLimit(context) : 1;
      WCHAR text[16];
      if (!FormatTypedValue(kValueInt32, &v, text)) return 0;
      // Two bytes are enough because the entry is typed as kValueShort; the clearing above took
      // care of the other six.
      vbytes::store_u16(static_cast<std::uint8_t*>(a.value), static_cast<std::uint16_t>(v));
      *a.value_type = kValueShort;
      *a.text = HoldText(text);
      return 1;
    }
    case ListHook::StampNames: {
      // pass2 carries the stamp names of the list's extra block.
      const auto* names = static_cast<const WCHAR*>(a.pass2);
      const WCHAR* text = nullptr;
      if (a.index == 0) {
        // The entry for no stamp: its text from the resource file, an empty value.
        static constexpr WCHAR kEmpty[] = u"";
        // Zero-filled, so without a resource module the entry is still given, with an empty text.
        WCHAR none[128] = {};
        if (a.resources) LoadStringW(a.resources, kNoStampStringId, none, 128);
        *a.text = HoldText(none);
        // Points at a static array because the caller keeps this pointer after the call returns.
        text = kEmpty;
      } else {
        // Index 0 is taken by the entry for no stamp, so entry 1 is the first name of the block.
        text = NthName(names, a.index - 1);
        if (!text) return 0;
        *a.text = HoldText(text);
      }
      // The value is a pointer into the caller's block of names, while the text given back is a
      // copy in the thread's buffer. The value therefore lasts as long as that block, the text
      // only until the next call.
      std::memcpy(a.value, &text, sizeof text);
      *a.value_type = kValueText;
      return 1;
    }
    case ListHook::FaceNames: {
      const auto* faces = static_cast<const WCHAR* const*>(a.pass1);
      // The number of faces is not known here. The index has to stay within the count that Shape
      // reported, or at most reach a null pointer that closes the array.
      if (!faces || a.index < 0 || !faces[a.index]) return 0;
      const WCHAR* face = faces[a.index];
      *a.text = HoldText(face);
      std::memcpy(a.value, &face, sizeof face);
      *a.value_type = kValueText;
      return 1;
    }
  }
  return 0;
}

}  // namespace

// The operation decides what args points to, so a caller that pairs them wrongly has its block
// read as another type. The answer 0 covers an unknown id, null args, an unknown operation and a
// failed or refused request alike.
int DefaultDescriptorHandler(ModelContext* context, std::uint16_t operation, std::uint16_t id, void* args) {
  const DescriptorRow* row = FindRow(id);
  if (!row || !args) return 0;
  switch (operation) {
    case kDescriptorDefault: {
      const auto& a = *static_cast<const DescriptorDefaultArgs*>(args);
      // All three outputs are needed, and Produce1 and its helpers write through them without
      // testing again.
      if (!a.out_type || !a.slot || !a.out_size) return 0;
      return Produce1(context, *row, id, a) ? 1 : 0;
    }
    case kDescriptorValidate:
    // Both checks share one argument block; the operation is passed on because Copies and
    // SecondOnly answer differently for each.
    case kDescriptorSecondCheck:
      return Check2(context, *row, operation, *static_cast<const DescriptorCheckArgs*>(args)) ? 1 : 0;
    case kDescriptorListShape:
      return Shape(context, *row, *static_cast<const ListShapeArgs*>(args));
    case kDescriptorEntryText:
      return EntryText(context, *row, *static_cast<const EntryTextArgs*>(args));
    default:
      return 0;
  }
}

// Gives null when the id is no member of a group. An entry that is found may still have a null
// descriptor, so the caller has to test both.
const DescriptorEntry* FindDefaultDescriptor(std::uint16_t id) {
  const Groups& groups = BuiltGroups();
  for (const IdRange& range : kIdRanges) {
    if (range.group == kDescriptorGroups) break;
    if (id < range.first || id > range.last) continue;
    const auto& members = groups.members[static_cast<std::size_t>(range.group)];
    // An empty group does not settle the question and the search goes on. Once a group with
    // members covers the id, its answer is final, even if that is null.
    if (members.empty()) continue;
    for (const DescriptorEntry& e : members)
      if (e.id == id) return &e;
    return nullptr;
  }
  return nullptr;
}

bool GetDescriptorGroup(std::int32_t group, const DescriptorEntry** entries, std::uint16_t* count,
                        std::int16_t* store) {
  const auto set = [&](const DescriptorEntry* e, std::uint16_t n, std::int16_t s) {
    // Each output is optional, so a caller may pass null for what it does not need.
    if (entries) *entries = e;
    if (count) *count = n;
    if (store) *store = s;
  };
  if (group < 0 || group >= kDescriptorGroups) {
    set(nullptr, 0, 0);
    return false;
  }
  // The entries belong to the static groups; the caller reads them in place and must not free
  // them.
  const auto& members = BuiltGroups().members[static_cast<std::size_t>(group)];
  set(members.empty() ? nullptr : members.data(), static_cast<std::uint16_t>(members.size()),
      kIdRanges[static_cast<std::size_t>(group)].store);
  // An empty group is a success too, with null entries and count 0, so a loop over count simply
  // does nothing. Only a group number out of range gives false.
  return true;
}
