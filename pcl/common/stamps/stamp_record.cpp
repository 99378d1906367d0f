// Stamp records, the built-in stamps and the variant text table.
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/stamps/stamp_record.h"

#include <cstring>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/settings/settings_records.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

constexpr std::int32_t kBuiltinColour = 0x33FF;
constexpr const WCHAR* kUndefined = u"Undefined";

constexpr StampFontRow Font(std::uint16_t height, std::uint16_t escapement, std::uint16_t orientation,
                            std::uint16_t weight, std::uint16_t face) {
  const auto charset = static_cast<std::uint16_t>(vorlres::id(vorlres::StringId::kStampCharset));
  return StampFontRow{height, 0, escapement, orientation, weight, 0, 0, 0, charset, 0, 0, 2, 0, face};
}

// The paper sources with tray details, in the order of the tray records:
// source n keeps its details in tray record n.
constexpr std::array<std::uint16_t, 11> kTrayDetailSources = {1, 3, 2, 257, 261, 262, 11, 265, 266, 267, 268};
static_assert(kTrayDetailSources.size() <= vorl::kTrayRecords);

// The five detail settings of tray record n.
void TrayDetails(unsigned n, DDMID* out) {
  out[0] = vorl::tray_paper(n);
  out[1] = vorl::tray_feed(n);
  out[2] = vorl::tray_media(n);
  out[3] = vorl::tray_paper_width(n);
  out[4] = vorl::tray_paper_length(n);
}

void PutText(vbytes::ByteWriter& w, const WCHAR* text, std::size_t chars) {
  for (std::size_t i = 0; i < chars; ++i) w.u16(static_cast<std::uint16_t>(text[i]));
}

// Reads `chars` UTF-16 units into `out` and terminates the last one.
// Past the end of the bytes a unit reads as 0: a short record decodes with
// the rest of its fields empty.
void GetText(vbytes::ByteReader& r, WCHAR* out, std::size_t chars) {
  for (std::size_t i = 0; i < chars; ++i) {
    std::uint16_t c = 0;
    (void)r.u16(c);
    out[i] = static_cast<WCHAR>(c);
  }
  out[chars - 1] = 0;
}

// As GetText: a value past the end of the bytes reads as 0.
template <typename T>
T Get(vbytes::ByteReader& r) {
  if constexpr (sizeof(T) == 1) {
    std::uint8_t v = 0;
    (void)r.u8(v);
    return static_cast<T>(v);
  } else if constexpr (sizeof(T) == 2) {
    std::uint16_t v = 0;
    (void)r.u16(v);
    return static_cast<T>(v);
  } else {
    std::uint32_t v = 0;
    (void)r.u32(v);
    return static_cast<T>(v);
  }
}

// Whether a string that did not load is one the resource file lacks.
bool NotInTheFile(DWORD error) {
  return error == ERROR_SUCCESS || error == ERROR_RESOURCE_DATA_NOT_FOUND || error == ERROR_RESOURCE_TYPE_NOT_FOUND ||
         error == ERROR_RESOURCE_NAME_NOT_FOUND || error == ERROR_RESOURCE_LANG_NOT_FOUND;
}

// How the strings of a built-in stamp are read: as the resource file has
// them (a missing one empty), or only whole, for the store of the built-in
// stamps, which is made once and kept: there a missing string fails, as a
// failed read of the resource file reads as one, and the stamp would be
// stored as another for good.
enum class Strings { kAsTheyAre, kWhole };

// A resource string into `out` (`chars` units with the terminator), empty
// when the file lacks it; false when the resource file cannot be had or the
// string cannot be read (the failed call's error stays the last error), or
// is missing where it is read whole (ERROR_RESOURCE_NAME_NOT_FOUND).
bool LoadText(std::uint16_t id, WCHAR* out, int chars, Strings how = Strings::kAsTheyAre) {
  out[0] = 0;
  const HMODULE resources = GetResourceModule();
  if (!resources) return false;
  // A string read keeps the error an earlier step left for its caller.
  const DWORD before = GetLastError();
  SetLastError(ERROR_SUCCESS);
  if (LoadStringW(resources, id, out, chars) == 0) {
    const DWORD error = GetLastError();
    if (!NotInTheFile(error)) return false;
    if (how == Strings::kWhole) {
      SetLastError(error != ERROR_SUCCESS ? error : ERROR_RESOURCE_NAME_NOT_FOUND);
      return false;
    }
  }
  SetLastError(before);
  return true;
}

// The decimal number of a resource string, as the C run time reads it.
bool LoadNumber(std::uint16_t id, std::int32_t& number, Strings how) {
  WCHAR text[32];
  if (!LoadText(id, text, 32, how)) return false;
  number = WideTextToInt(text);
  return true;
}

bool LoadTextOrUndefined(std::uint16_t id, WCHAR* out, int chars, Strings how = Strings::kAsTheyAre) {
  if (!LoadText(id, out, chars, how)) return false;
  if (out[0] == 0) std::memcpy(out, kUndefined, (wcslen(kUndefined) + 1) * sizeof(WCHAR));
  return true;
}

int LoadFont(LOGFONTW* font, const StampFontRow& row, Strings how);
int LoadBuiltin(StampRecord* record, int row, Strings how);

}  // namespace

const std::array<BuiltinStampRow, 7> kBuiltinStampRows = {{
    {1791, 1792, kBuiltinColour, 1, 1, 0, 0x0202, 0, Font(5149, 5158, 5159, 700, 1793)},
    {1794, 1795, kBuiltinColour, 1, 1, 2, 0x0202, 0, Font(5150, 5160, 5161, 0, 1796)},
    {1797, 1798, kBuiltinColour, 1, 0, 1, 0x0301, 0, Font(5151, 5162, 5163, 700, 1799)},
    {1800, 1801, kBuiltinColour, 1, 0, 1, 0x0301, 0, Font(5152, 5164, 5165, 700, 1802)},
    {1803, 1804, kBuiltinColour, 1, 0, 1, 0x0301, 0, Font(5153, 5166, 5167, 700, 1805)},
    {1806, 1807, kBuiltinColour, 1, 1, 0, 0x0202, 0, Font(5154, 5168, 5169, 0, 1808)},
    {1809, 1810, kBuiltinColour, 1, 1, 0, 0x0202, 0, Font(5155, 5170, 5171, 0, 1811)},
}};
static_assert(kBuiltinStampRows.size() == 1 + kBuiltinStampCount);

const StampFontRow kDefaultStampFontRow = Font(5156, 5172, 5173, 400, 1812);

void EncodeStampRecord(const StampRecord& record, std::uint8_t (&out)[kStampRecordBytes]) {
  vbytes::ByteWriter w{std::span<std::uint8_t>(out)};
  PutText(w, record.name, 33);
  PutText(w, record.text, 65);
  w.i32(record.colour).u16(record.colour_code).u16(record.reserved).i32(record.attribute204);
  w.u16(record.frame).u16(record.alignment).i32(record.attribute212);
  const LOGFONTW& f = record.font;
  w.i32(f.lfHeight).i32(f.lfWidth).i32(f.lfEscapement).i32(f.lfOrientation).i32(f.lfWeight);
  w.u8(f.lfItalic).u8(f.lfUnderline).u8(f.lfStrikeOut).u8(f.lfCharSet);
  w.u8(f.lfOutPrecision).u8(f.lfClipPrecision).u8(f.lfQuality).u8(f.lfPitchAndFamily);
  PutText(w, f.lfFaceName, LF_FACESIZE);
}

StampRecord DecodeStampRecord(std::span<const std::uint8_t> bytes) {
  StampRecord record{};
  vbytes::ByteReader r(bytes);
  GetText(r, record.name, 33);
  GetText(r, record.text, 65);
  record.colour = Get<std::int32_t>(r);
  record.colour_code = Get<std::uint16_t>(r);
  record.reserved = Get<std::uint16_t>(r);
  record.attribute204 = Get<std::int32_t>(r);
  record.frame = Get<std::uint16_t>(r);
  record.alignment = Get<std::uint16_t>(r);
  record.attribute212 = Get<std::int32_t>(r);
  LOGFONTW& f = record.font;
  f.lfHeight = Get<LONG>(r);
  f.lfWidth = Get<LONG>(r);
  f.lfEscapement = Get<LONG>(r);
  f.lfOrientation = Get<LONG>(r);
  f.lfWeight = Get<LONG>(r);
  f.lfItalic = Get<BYTE>(r);
  f.lfUnderline = Get<BYTE>(r);
  f.lfStrikeOut = Get<BYTE>(r);
  f.lfCharSet = Get<BYTE>(r);
  f.lfOutPrecision = Get<BYTE>(r);
  f.lfClipPrecision = Get<BYTE>(r);
  f.lfQuality = Get<BYTE>(r);
  f.lfPitchAndFamily = Get<BYTE>(r);
  GetText(r, f.lfFaceName, LF_FACESIZE);
  return record;
}

int LoadStampFont(LOGFONTW* font, const StampFontRow& row) { return LoadFont(font, row, Strings::kAsTheyAre); }

int LoadDefaultStampFont(LOGFONTW* font) { return LoadStampFont(font, kDefaultStampFontRow); }

int LoadBuiltinStamp(StampRecord* record, int row) { return LoadBuiltin(record, row, Strings::kAsTheyAre); }

int LoadBuiltinStampToStore(StampRecord* record, int row) { return LoadBuiltin(record, row, Strings::kWhole); }

namespace {

int LoadFont(LOGFONTW* font, const StampFontRow& row, Strings how) {
  if (!font) return 0;
  *font = LOGFONTW{};
  std::int32_t charset = 0;
  if (!LoadNumber(row.height_id, font->lfHeight, how) || !LoadNumber(row.escapement_id, font->lfEscapement, how) ||
      !LoadNumber(row.orientation_id, font->lfOrientation, how) || !LoadNumber(row.charset_id, charset, how))
    return 0;
  font->lfWidth = row.width;
  font->lfWeight = row.weight;
  font->lfItalic = row.italic;
  font->lfUnderline = row.underline;
  font->lfStrikeOut = row.strike_out;
  font->lfCharSet = static_cast<BYTE>(charset);
  font->lfOutPrecision = row.out_precision;
  font->lfClipPrecision = row.clip_precision;
  font->lfQuality = row.quality;
  font->lfPitchAndFamily = row.pitch_and_family;
  return LoadTextOrUndefined(row.face_id, font->lfFaceName, LF_FACESIZE, how) ? 1 : 0;
}

int LoadBuiltin(StampRecord* record, int row, Strings how) {
  if (!record || row < 0 || row >= static_cast<int>(kBuiltinStampRows.size())) return 0;
  const BuiltinStampRow& r = kBuiltinStampRows[static_cast<std::size_t>(row)];
  *record = StampRecord{};
  if (!LoadTextOrUndefined(r.name_id, record->name, static_cast<int>(kStampNameChars + 1), how) ||
      !LoadTextOrUndefined(r.text_id, record->text, static_cast<int>(kStampTextChars + 1), how))
    return 0;
  record->colour = r.colour;
  record->colour_code = static_cast<std::uint16_t>(r.value200 & 0xFFFF);
  record->attribute204 = r.value204;
  record->frame = r.frame;
  record->alignment = r.alignment;
  record->attribute212 = r.value212;
  return LoadFont(&record->font, r.font, how);
}

}  // namespace

int FindBuiltinStampRow(const WCHAR* name) {
  if (!name) return 0;
  for (int row = 1; row <= kBuiltinStampCount; ++row) {
    WCHAR builtin[kStampNameChars + 1];
    if (LoadTextOrUndefined(kBuiltinStampRows[static_cast<std::size_t>(row)].name_id, builtin,
                            static_cast<int>(kStampNameChars + 1)) &&
        wcscmp(builtin, name) == 0)
      return row;
  }
  return 0;
}

int IsBuiltinStampName(const WCHAR* name) { return FindBuiltinStampRow(name) != 0 ? 1 : 0; }

int GetVariantStrings(std::uint16_t value, DDMID* out) {
  if (!out) return 0;
  for (unsigned n = 0; n < kTrayDetailSources.size(); ++n) {
    if (kTrayDetailSources[n] != value) continue;
    TrayDetails(n, out);
    return 1;
  }
  return 0;
}

int GetVariantStringPair(DDMID first_id, DDMID* out1, DDMID* out2) {
  for (unsigned n = 0; n < kTrayDetailSources.size(); ++n) {
    DDMID ids[5];
    TrayDetails(n, ids);
    if (ids[0] != first_id) continue;
    if (out1) *out1 = ids[3];
    if (out2) *out2 = ids[4];
    return 1;
  }
  return 0;
}
