// Font lists of the pages.
#include "core/utilities/font_lists.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_file.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/model/model_records.h"
#include "vplat/bytes.h"

namespace vorlui {
namespace {

using vorlres::StringId;

// Where a resident font's record data keeps its character set and its
// pitch and family.
constexpr std::size_t kCharsetOffset = 0x19;
constexpr std::size_t kPitchAndFamilyOffset = 0x1E;
// A character set stored as -56 stands for 0.
constexpr std::uint8_t kStoredNoCharset = 0xC8;

// Enumeration callback: lParam is the FontList to fill. Returning 1 keeps the enumeration going,
// so a font of another type is skipped without ending it.
int CALLBACK AddTrueTypeFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
  if (!(type & TRUETYPE_FONTTYPE) || !font) return 1;
  auto* list = reinterpret_cast<FontList*>(lParam);
  FontListNode node{std::u16string(font->lfFaceName), *font};
  // A zero width lets GDI choose the width that suits the height, instead of keeping that of the
  // enumerated sample.
  node.font.lfWidth = 0;
  list->fonts.push_back(std::move(node));
  return 1;
}

// Calls `visit` with each resident-font record of the model, in record
// order, until it answers false.
template <typename Visit>
bool ForEachResidentFont(ModelContext* model, bool bulk, Visit visit) {
  if (!model || !model->model) return false;
  // Records are numbered from 1. The 16-bit counter wraps to 0 after 65535, which ends the loop
  // even if the model never reports a missing record.
  for (std::uint16_t n = 1; n != 0; ++n) {
    ModelRecordPtr record;
    const PclStatus s = GetModelRecord(bulk, model->model, model->base, ModelRecordKind::kTable, n, record);
    // The first missing number is the normal end of the table; any other failure makes the whole
    // walk fail. A visitor that stops early still counts as success.
    if (s == kPclNotFound) return true;
    if (s != kPclOk) return false;
    if (!visit(*record)) return true;
  }
  return true;
}

// Keeps at most 31 units, leaving room for a terminator in a 32-unit buffer. Names must be cut the
// same way on both sides before they are compared.
std::u16string Cut(std::u16string_view text) { return std::u16string(text.substr(0, kDeviceFontNameChars - 1)); }

}  // namespace

// The caller owns the result and releases it with FreeFontList. The unique_ptr drops a half-built
// list when the model is null or a record cannot be read, so no partial list is returned.
FontList* BuildFontList(ModelContext* model) {
  std::unique_ptr<FontList> list(new (std::nothrow) FontList);
  if (!list) return nullptr;
  HDC dc = GetDC(nullptr);
  if (!dc) return nullptr;
  EnumFontFamiliesW(dc, nullptr, AddTrueTypeFamily, reinterpret_cast<LPARAM>(list.get()));
  ReleaseDC(nullptr, dc);
  const bool read = ForEachResidentFont(model, false, [&](const ModelRecord& record) {
    const WCHAR* name = GetRecordName(&record);
    if (!name) return true;
    std::u16string cut = Cut(name);
    // Only the last name kept is compared, so repeats must be adjacent to be dropped: A, A, B, A
    // becomes A, B, A.
    if (list->device_names.empty() || list->device_names.back() != cut) list->device_names.push_back(std::move(cut));
    return true;
  });
  return read ? list.release() : nullptr;
}

void FreeFontList(FontList* list) { delete list; }

// The comparison is exact, including case, and the first match wins. A null status counts as a bad
// argument, so the lookup then returns null even for a face that is in the table.
const LOGFONTW* FindLogFontByFace(const LOGFONTW* table, std::int32_t count, const WCHAR* face, int* status) {
  int s = kFontNotFound;
  const LOGFONTW* found = nullptr;
  if (!face || !status) {
    s = kFontBadArgument;
  } else if (!table || count <= 0) {
    s = kFontNoTable;
  } else {
    const std::u16string_view wanted(face);
    for (std::int32_t i = 0; i < count && !found; ++i) {
      const LOGFONTW& f = table[i];
      // The search for the terminator is bounded by the array, so a face name that fills
      // lfFaceName completely is not read past its end.
      const auto end = std::find(std::begin(f.lfFaceName), std::end(f.lfFaceName), u'\0');
      if (std::u16string_view(f.lfFaceName, static_cast<std::size_t>(end - std::begin(f.lfFaceName))) == wanted)
        found = &f;
    }
    if (found) s = kFontFound;
  }
  if (status) *status = s;
  return found;
}

std::u16string GetDeviceFontDisplayName(std::u16string_view name, const WCHAR* override_name) {
  if (override_name) return Cut(override_name);
  const int chars = static_cast<int>(kDeviceFontNameChars);
  StringId shown = StringId::kOtherResidentFontName;
  if (name == LoadResourceText(vorlres::id(StringId::kResidentFont1), chars))
    shown = StringId::kResidentFont1Name;
  else if (name == LoadResourceText(vorlres::id(StringId::kResidentFont2), chars))
    shown = StringId::kResidentFont2Name;
  return LoadResourceText(vorlres::id(shown), chars);
}

// Tries the table first, then the model's resident fonts, then the name for unknown fonts. The
// setting may be a text or a LOGFONTW; with neither, the empty result is returned. The entry
// points into the caller's table and is valid only as long as that table is.
FontValue FindFontForValue(ModelContext* model, const SettingsView& settings, const LOGFONTW* table, std::int32_t count,
                           vorl::DDMID id) {
  FontValue out;
  std::u16string face;
  if (const auto text = settings.Text(id)) {
    face = *text;
  } else if (const auto font = settings.Font(id)) {
    const auto end = std::find(std::begin(font->lfFaceName), std::end(font->lfFaceName), u'\0');
    face.assign(std::begin(font->lfFaceName), end);
  } else {
    return out;
  }
  int status = 0;
  // A direct hit leaves the character set and pitch at 0; they are filled only from a resident
  // font's record.
  if ((out.entry = FindLogFontByFace(table, count, face.c_str(), &status))) {
    out.match = kFontMatchTable;
    out.face = face;
    return out;
  }
  const int chars = static_cast<int>(kDeviceFontNameChars);
  // Assume an unknown font until the walk below finds a record; if it finds none, these values
  // stand.
  out.match = kFontMatchUnknown;
  out.face = LoadResourceText(vorlres::id(StringId::kOtherResidentFontName), chars);
  ForEachResidentFont(model, true, [&](const ModelRecord& record) {
    const WCHAR* name = GetRecordName(&record);
    const auto* table_record = dynamic_cast<const ModelTableRecord*>(&record);
    // Both names are cut to 31 units, so a longer face still matches its record. Returning true
    // moves on to the next record.
    if (!name || !table_record || Cut(name) != Cut(face)) return true;
    vbytes::ByteReader data(table_record->data);
    std::uint8_t charset = 0, pitch = 0;
    // A record too short to hold both bytes is passed over, before anything in the result has
    // changed.
    if (!data.seek(kCharsetOffset) || !data.u8(charset) || !data.seek(kPitchAndFamilyOffset) || !data.u8(pitch))
      return true;
    out.match = kFontMatchResident;
    out.face = GetDeviceFontDisplayName(Cut(name), nullptr);
    out.charset = charset == kStoredNoCharset ? 0 : charset;
    // Clears bits 1 to 3 and adds one, so the low bits become 1 or 2, FIXED_PITCH or
    // VARIABLE_PITCH in a LOGFONTW. For example 0x30 gives 0x31, and 0x31 gives 0x32; the family
    // in the high four bits is kept.
    out.pitch_and_family = static_cast<std::uint8_t>((pitch & 0xF1) + 1);
    return false;
  });
  // Succeeds for a resident font whose shown name is in the table, or for an unknown font when the
  // table has the general name.
  if ((out.entry = FindLogFontByFace(table, count, out.face.c_str(), &status))) return out;
  out.face = LoadResourceText(vorlres::id(StringId::kOtherResidentFontName), chars);
  // Only a resident font can succeed here, since an unknown one has just been looked up under this
  // same name. Its character set and pitch are kept.
  if ((out.entry = FindLogFontByFace(table, count, out.face.c_str(), &status))) {
    out.match = kFontMatchFallback;
    return out;
  }
  // Without a table entry the partly filled result is dropped, so the caller sees kFontMatchNone
  // and a null entry.
  return FontValue{};
}

}  // namespace vorlui
