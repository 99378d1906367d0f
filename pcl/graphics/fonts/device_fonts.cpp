// Building the device-font tables of a PDEV: the blocks of the enumerated
// fonts with their IFIMETRICS, widths and kerning pairs, and the descriptors
// of all font records.
#include "fonts/device_fonts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "pclcommon/base/text_convert.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/model_file.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/model/model_records.h"
#include "vplat/gdi.h"
#include "vplat/user.h"

namespace vorlgfx {
namespace {

// Turns a printer model's font records into the tables a PDEV offers GDI. BuildDeviceFontList
// reads the records by rising id, keeps a raw copy and a descriptor of each, and then picks those
// to enumerate, leaving out names that a given TrueType list holds. BuildDeviceFontBlock makes a
// block for each picked record: widths first, then the IFIMETRICS, whose average may come from
// those widths, then the kerning pairs. A record that fails along the way drops the whole table,
// so a caller gets either a complete one or null. The last functions search a finished table by
// face name or font id.
constexpr std::size_t kIfiFixedBytes = sizeof(IFIMETRICS);
constexpr std::size_t kFontSimBytes = sizeof(FONTSIM) + 3 * sizeof(FONTDIFF);
static_assert(kIfiFixedBytes == 192 && kFontSimBytes == 72);
constexpr ULONG kDeviceFlInfo = FM_INFO_ARB_XFORMS | FM_INFO_NOT_CONTIGUOUS | FM_INFO_RIGHT_HANDED;
static_assert(kDeviceFlInfo == 0x82010);
constexpr std::uint16_t kUnitsPerEm = 1000;

// Bytes of a UTF-16 name with its terminator, rounded up to a multiple of 4 so that what follows
// stays aligned. 4 characters need 10 bytes and take 12; 5 need 12 and take 12; an empty name
// takes 4.
std::size_t NameBytes(std::size_t chars) { return (2 * chars + 5) & ~std::size_t{3}; }

// The Shift-JIS, Hangul, GB2312 and Big5 character sets of GDI.
bool IsDoubleByteCharSet(std::uint8_t cs) { return cs == 0x80 || cs == 0x81 || cs == 0x86 || cs == 0x88; }

// A name of a font record (system ANSI code page) as UTF-16, cut to the
// names' 32 characters; false when the conversion fails.
bool RecordName(const std::string& ansi, std::u16string& out) {
  // One place more than the 32 characters, for the terminator. An empty name skips the conversion,
  // whose result 0 counts as failure, and comes out as an empty string.
  WCHAR name[kDeviceFontNameChars + 1] = {};
  if (!ansi.empty() && MultiByteToWideCounted(CP_ACP, name, ansi.c_str(), static_cast<int>(std::size(name))) == 0)
    return false;
  out = name;
  return true;
}

// The 256 byte codes as code page 1252 has them, converted in one call;
// false when the conversion fails.
bool Cp1252Chars(std::array<WCHAR, 256>& out) {
  char bytes[256];
  for (unsigned c = 0; c < 256; ++c) bytes[c] = static_cast<char>(c);
  return MultiByteToWideChar(1252, 0, bytes, 256, out.data(), 256) == 256;
}

// The ANSI code page of a record's character set, DEFAULT and SYMBOL taken
// as ANSI.
UINT CodePageOfCharSet(std::uint8_t charset) {
  // With TCI_SRCCHARSET the first argument is the character set's value itself, passed in the
  // pointer parameter, and not an address. A set GDI does not know gives 1252.
  if (charset == 1 || charset == 2) charset = 0;
  CHARSETINFO csi{};
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<std::uintptr_t>(charset)), &csi, TCI_SRCCHARSET))
    return 1252;
  return csi.ciACP;
}

// Clamps to the 16-bit range, so that an outsized sum of record values stops at the limit instead
// of changing its sign.
FWORD Fw(long v) { return static_cast<FWORD>(std::clamp<long>(v, -32768, 32767)); }

// Fills the widths of all byte codes. With a single-byte width table, codes outside first_char to
// last_char get the default character's width, and a width that is not positive becomes 0. Without
// one, each code gets max_width, halved for a double-byte set because a byte is half a character
// there: 1000 gives 500.
void FillWidths(DeviceFontBlock& b, const DeviceFontRecord& rec) {
  if (b.has_width_table && b.width_table.single_widths) {
    const int def = GetGlyphWidth(b.width_table, static_cast<std::uint16_t>(rec.first_char + rec.default_offset));
    b.widths.fill(static_cast<std::uint16_t>(def > 0 ? def : 0));
    // The counter is wider than a byte, so a last_char of 255 still ends the loop.
    for (unsigned c = rec.first_char; c <= rec.last_char; ++c) {
      const int w = GetGlyphWidth(b.width_table, static_cast<std::uint16_t>(c));
      b.widths[c] = static_cast<std::uint16_t>(w > 0 ? w : 0);
    }
  } else {
    const std::uint16_t w = IsDoubleByteCharSet(rec.charset) ? rec.max_width / 2 : rec.max_width;
    b.widths.fill(w);
  }
}

// Derives a rough PANOSE from the weight and the family in the high four bits of pitch_family,
// since the record is not asked for one. Weight 400 gives bWeight 5 and 700 gives 8. The weight
// has to be the corrected one, as FillIfi passes it.
void FillPanose(IFIMETRICS& f, std::uint8_t pitch_family, std::uint16_t weight, bool fixed) {
  PANOSE& p = f.panose;
  p = PANOSE{};
  p.bWeight = static_cast<BYTE>(weight / 100 + 1);
  p.bProportion = fixed ? 9 : 0;
  switch (pitch_family >> 4) {
    case 0: case 1: break;
    case 2: p.bSerifStyle = 11; break;
    case 3: p.bProportion = 3; break;
    case 4: p.bFamilyType = 3; break;
    case 5: p.bFamilyType = 4; break;
    default: p.bFamilyType = 1; p.bSerifStyle = 1; break;
  }
}

// False when a code-page conversion fails: a font with a code range or
// characters of its own making would stand in for the printer's.
bool FillIfi(DeviceFontBlock& b, const DeviceFontRecord& rec, const std::u16string& face,
             const std::u16string& family) {
  std::array<WCHAR, 256> cp1252{};
  if (!Cp1252Chars(cp1252)) return false;
  // The offsets below use these lengths as they are, while DeviceIfiSize cuts them to 32. Both
  // agree only because RecordName has already cut the names; longer ones would be copied past the
  // buffer's end.
  const std::size_t f = face.size(), m = family.size();
  std::vector<std::uint8_t> bytes(DeviceIfiSize(f, m), 0);
  IFIMETRICS i{};
  // Layout: the fixed part, the face name, the family name, then the FONTSIM with its three
  // FONTDIFFs. Two names of 7 characters take 16 bytes each, so the family is at 208, the FONTSIM
  // at 224 and cjThis is 296. The buffer starts as zeros, which supplies the terminators.
  const auto face_at = static_cast<PTRDIFF>(kIfiFixedBytes);
  const auto family_at = static_cast<PTRDIFF>(kIfiFixedBytes + NameBytes(f));
  const auto sim_at = static_cast<PTRDIFF>(family_at + NameBytes(m));
  i.cjThis = static_cast<ULONG>(sim_at + kFontSimBytes);
  i.dpwszFaceName = face_at;
  i.dpwszFamilyName = family_at;
  // The style and unique names name the family: they are read only for
  // enumeration and matching.
  i.dpwszStyleName = family_at;
  i.dpwszUniqueName = family_at;
  i.dpFontSim = sim_at;
  i.lItalicAngle = rec.etm[etmSlant];
  i.jWinCharSet = rec.charset;
  const bool fixed = rec.fixed_pitch();
  i.jWinPitchAndFamily = static_cast<BYTE>((rec.pitch_family & 0xF0) | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
  // A missing or out-of-range weight becomes 400, the normal one; the PANOSE and the simulated
  // bold start from this value.
  i.usWinWeight = rec.weight == 0 || rec.weight > 1000 ? 400 : rec.weight;
  i.flInfo = kDeviceFlInfo;
  if (fixed) {
    i.flInfo |= FM_INFO_OPTICALLY_FIXED_PITCH;
    i.flInfo |= IsDoubleByteCharSet(rec.charset) ? FM_INFO_DBCS_FIXED_PITCH : FM_INFO_CONSTANT_WIDTH;
  }
  i.fsSelection = static_cast<USHORT>((rec.underscore ? FM_SEL_UNDERSCORE : 0) | (rec.strikeout ? FM_SEL_STRIKEOUT : 0));
  i.fsType = FM_TYPE_LICENSED;
  i.fwdUnitsPerEm = kUnitsPerEm;
  i.fwdLowestPPEm = rec.etm[etmMinScale];
  // The descender is what remains of the em plus value_h below the ascender: ascender 800 and
  // value_h 100 give 300. The Win field takes it as a positive distance, the Mac and Typo fields
  // as a negative coordinate. The line gap is the part of value_l beyond value_h, never below 0.
  const long a = rec.ascender, d = static_cast<long>(rec.value_h) - a + 1000;
  i.fwdWinAscender = i.fwdMacAscender = i.fwdTypoAscender = Fw(a);
  i.fwdWinDescender = Fw(d);
  i.fwdMacDescender = i.fwdTypoDescender = Fw(-d);
  i.fwdMacLineGap = i.fwdTypoLineGap = Fw(std::max<long>(0, static_cast<long>(rec.value_l) - rec.value_h));
  long average = rec.average_width;
  // Without an average in the record, the mean of the filled widths is taken, rounded to nearest:
  // 500 and 501 give (1001 + 1) / 2 = 501. The range check keeps the divisor above 0.
  if (average == 0 && rec.last_char >= rec.first_char) {
    long sum = 0;
    const long count = rec.last_char - rec.first_char + 1;
    for (unsigned c = rec.first_char; c <= rec.last_char; ++c) sum += b.widths[c];
    average = (sum + count / 2) / count;
  }
  i.fwdAveCharWidth = Fw(average);
  i.fwdMaxCharInc = Fw(std::max<long>(rec.max_width, average));
  i.fwdCapHeight = rec.etm[etmCapHeight];
  i.fwdXHeight = rec.etm[etmXHeight];
  i.fwdSubscriptYSize = rec.etm[etmSubScriptSize];
  i.fwdSubscriptYOffset = rec.etm[etmSubScript];
  i.fwdSuperscriptYSize = rec.etm[etmSuperScriptSize];
  i.fwdSuperscriptYOffset = rec.etm[etmSuperScript];
  i.fwdUnderscoreSize = rec.etm[etmUnderlineWidth];
  i.fwdUnderscorePosition = Fw(-(rec.etm[etmUnderlineWidth] / 2));
  i.fwdStrikeoutSize = rec.etm[etmStrikeOutWidth];
  const std::int16_t lower = rec.etm[etmLowerCaseAscent];
  i.fwdStrikeoutPosition = Fw(lower > 880 ? lower / 4 : lower / 2);
  i.chFirstChar = rec.first_char;
  i.chLastChar = rec.last_char;
  // The record holds the default and break characters as offsets from first_char: first_char 32
  // with offset 31 is code 63.
  i.chDefaultChar = static_cast<BYTE>(rec.first_char + rec.default_offset);
  i.chBreakChar = static_cast<BYTE>(rec.first_char + rec.break_offset);
  // Shift-JIS gets fixed values because the 1252 table does not describe its codes; byte 0xA5 is
  // U+FF65 there. For the other sets the Unicode range spans all of code page 1252, whatever range
  // the record has.
  if (rec.charset == kShiftJisCharSet) {
    i.chDefaultChar = 0xA5;
    i.wcDefaultChar = 0xFF65;
    i.chBreakChar = 0x20;
    i.wcBreakChar = 0x20;
    i.wcFirstChar = 0;
    i.wcLastChar = 0xFFE5;
  } else {
    i.wcDefaultChar = cp1252[i.chDefaultChar];
    i.wcBreakChar = cp1252[i.chBreakChar];
    i.wcFirstChar = *std::min_element(cp1252.begin(), cp1252.end());
    i.wcLastChar = *std::max_element(cp1252.begin(), cp1252.end());
  }
  i.ptlBaseline = {1, 0};
  i.ptlAspect = {rec.aspect_x, rec.aspect_y};
  i.ptlCaret = rec.etm[etmSlant] == 0 ? POINTL{0, 1} : POINTL{1, 2};
  i.rclFontBox = {0, i.fwdTypoAscender, i.fwdMaxCharInc, i.fwdTypoDescender};
  std::memcpy(i.achVendId, "Unkn", 4);
  i.cKerningPairs = rec.kerning_count;
  FillPanose(i, rec.pitch_family, i.usWinWeight, fixed);

  std::memcpy(bytes.data(), &i, sizeof i);
  std::memcpy(bytes.data() + face_at, face.data(), 2 * f);
  std::memcpy(bytes.data() + family_at, family.data(), 2 * m);
  // These offsets count from the FONTSIM, not from the start of the IFIMETRICS: bold at 12, italic
  // at 32, bold italic at 52.
  const FONTSIM sim{sizeof(FONTSIM), sizeof(FONTSIM) + sizeof(FONTDIFF), sizeof(FONTSIM) + 2 * sizeof(FONTDIFF)};
  const FONTDIFF base{0, 0, 0, i.panose.bWeight, i.usWinWeight, i.fsSelection, i.fwdAveCharWidth, i.fwdMaxCharInc,
                      i.ptlCaret};
  FONTDIFF bold = base;
  bold.bWeight = static_cast<BYTE>(bold.bWeight + 1);
  bold.usWinWeight = static_cast<USHORT>(bold.usWinWeight + 300);
  bold.fsSelection |= FM_SEL_BOLD;
  bold.fwdAveCharWidth = Fw(bold.fwdAveCharWidth + 1);
  bold.fwdMaxCharInc = Fw(bold.fwdMaxCharInc + 1);
  FONTDIFF italic = base;
  italic.fsSelection |= FM_SEL_ITALIC;
  italic.ptlCaret = {1, 3};
  // Copied from the finished bold, so it takes over the added weight and widths; copying earlier
  // would lose them.
  FONTDIFF bold_italic = bold;
  bold_italic.fsSelection |= FM_SEL_ITALIC;
  bold_italic.ptlCaret = {1, 3};
  std::uint8_t* s = bytes.data() + sim_at;
  std::memcpy(s, &sim, sizeof sim);
  std::memcpy(s + sim.dpBold, &bold, sizeof bold);
  std::memcpy(s + sim.dpItalic, &italic, sizeof italic);
  std::memcpy(s + sim.dpBoldItalic, &bold_italic, sizeof bold_italic);
  // Stored in 64-bit units so that the IFIMETRICS is aligned for access through a pointer; the
  // size is rounded up, 296 bytes making 37 units.
  b.ifi_storage.assign((bytes.size() + 7) / 8, 0);
  std::memcpy(b.ifi_storage.data(), bytes.data(), bytes.size());
  return true;
}

// Reads the pairs from the block's own record copy, which must be in place by now, and converts
// their characters with the code page of the record's set. A font with pairs gets an all-zero pair
// at the end as terminator; one without keeps an empty list.
void FillKerning(DeviceFontBlock& b, const DeviceFontRecord& rec) {
  if (rec.kerning_count == 0) return;
  std::vector<KerningRecordPair> pairs(rec.kerning_count);
  pairs.resize(ReadKerningPairs(b.record, pairs));
  const UINT cp = CodePageOfCharSet(rec.charset);
  for (const KerningRecordPair& p : pairs) {
    const char two[2] = {static_cast<char>(p.first), static_cast<char>(p.second)};
    WCHAR w[2] = {0, 0};
    MultiByteToWideChar(cp, 0, two, 2, w, 2);
    b.kerning.push_back(FD_KERNINGPAIR{w[0], w[1], p.kern});
  }
  b.kerning.push_back(FD_KERNINGPAIR{0, 0, 0});
}

// The typed entries of a font record: the PCL XL name (entry 1) and the
// symbol set (entry 2, else the one carried over). False when the name does
// not convert: the buffer's Courier would print in the font's place.
bool FillDescriptor(DeviceFontDescriptor& d, const ModelRecord* record, const DeviceFontRecord& rec,
                    std::uint16_t& symbol_set) {
  const WCHAR* name = GetRecordName(record);
  d.face = name ? std::u16string(name) : std::u16string();
  if (d.face.size() > kDeviceFontNameChars) d.face.resize(kDeviceFontNameChars);
  std::memcpy(d.xl_name, "Courier         ", kXLResidentNameBytes);
  std::uint16_t length = 0, type = 0;
  const void* value = nullptr;
  if (GetTableEntry(record, 1, length, type, value) == kPclOk && value) {
    const auto* text = static_cast<const WCHAR*>(value);
    char buf[kXLResidentNameBytes + 8] = {};
    // The buffer has 8 bytes to spare: a name slightly too long converts and is cut by the copy,
    // while one that overflows even this buffer makes the conversion fail, and with it the font.
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, buf, sizeof buf, nullptr, nullptr) <= 0) return false;
    // The terminator is not copied: a shorter name leaves the rest of the
    // buffer as it was.
    std::memcpy(d.xl_name, buf, std::min<std::size_t>(std::strlen(buf), kXLResidentNameBytes));
  }
  if (GetTableEntry(record, 2, length, type, value) == kPclOk && value && length >= 2) {
    // Written to the caller's variable, so later records without an entry 2 inherit it. The order
    // in which records are read therefore matters.
    std::memcpy(&symbol_set, value, 2);
  }
  d.symbol_set = symbol_set;
  const std::int64_t id = ParseFontId(rec.font_id_text);
  // Records without a usable id share 0xFFFFFFFF, so that value does not identify a single font.
  d.font_id = id < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(id);
  d.pitch_family = rec.pitch_family;
  d.charset = rec.charset;
  d.weight = rec.weight;
  d.italic = rec.italic ? 1 : 0;
  return true;
}

// A font record that cannot be made into a device font leaves the PDEV
// without the printer's fonts, said in the trace log: its text then prints
// in downloaded fonts.
std::unique_ptr<DeviceFontTable> Unlisted(std::uint16_t id) {
  TraceWrite(u"Fonts: font record %d cannot be read (error %d); the job prints without the printer's fonts",
             static_cast<int>(id), static_cast<int>(GetLastError()));
  return nullptr;
}

// Looks for an exact, case-sensitive match in a list of terminated strings that ends with an empty
// one. A null list or name matches nothing.
bool InList(const WCHAR* list, const WCHAR* name) {
  if (!list || !name) return false;
  for (const WCHAR* p = list; *p; p += std::char_traits<WCHAR>::length(p) + 1)
    if (std::u16string_view(p) == std::u16string_view(name)) return true;
  return false;
}

// Appends each TrueType family with its terminator to the string passed through `list`. The result
// 1 keeps the enumeration going, also past the fonts it skips.
int CALLBACK AddTrueTypeFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM list) {
  if ((type & TRUETYPE_FONTTYPE) && lf) {
    auto* out = reinterpret_cast<std::u16string*>(list);
    out->append(lf->lfFaceName);
    out->push_back(u'\0');
  }
  return 1;
}

}  // namespace

// Bytes of the whole IFIMETRICS block for names of `f` and `m` characters. It must match the
// layout FillIfi writes.
std::size_t DeviceIfiSize(std::size_t f, std::size_t m) {
  f = std::min(f, kDeviceFontNameChars);
  m = std::min(m, kDeviceFontNameChars);
  return kIfiFixedBytes + kFontSimBytes + NameBytes(f) + NameBytes(m);
}

std::unique_ptr<DeviceFontBlock> BuildDeviceFontBlock(std::span<const std::uint8_t> data) {
  DeviceFontRecord rec;
  if (!ParseDeviceFontRecord(data, rec)) return nullptr;
  auto b = std::make_unique<DeviceFontBlock>();
  // Copied first, because the width table and the kerning pairs are read from the block's copy and
  // not from the caller's data.
  b->record.assign(data.begin(), data.end());
  // A table with only double-byte widths counts as present too, but FillWidths then falls back on
  // max_width.
  b->has_width_table = OpenGlyphWidthTable(b->record, b->width_table) == 0 &&
                       (b->width_table.single_widths != 0 || b->width_table.has_double_byte);
  const std::int64_t id = ParseFontId(rec.font_id_text);
  b->font_id = id < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(id);
  b->etm = rec.etm;
  FillWidths(*b, rec);
  std::u16string face, family;
  if (!RecordName(rec.face_name, face) || !RecordName(rec.family_name, family) || !FillIfi(*b, rec, face, family))
    return nullptr;
  FillKerning(*b, rec);
  return b;
}

// Picks the first record of each run of equal families, provided its name is not in the TrueType
// list. Only neighbours are compared: families A, A, B, A give three candidates. When the first of
// a run is in the list, the rest of the run stays out as well.
std::vector<bool> ChooseEnumeratedRecords(std::span<const DeviceFontNames> records, const WCHAR* truetype_families) {
  std::vector<bool> out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const bool new_family = i == 0 || records[i].family != records[i - 1].family;
    out.push_back(new_family && !InList(truetype_families, records[i].name.c_str()));
  }
  return out;
}

std::unique_ptr<DeviceFontTable> BuildDeviceFontList(ModelFile* model, ModelFile* base,
                                                     const WCHAR* truetype_families) {
  if (!model) return nullptr;
  auto table = std::make_unique<DeviceFontTable>();
  std::vector<DeviceFontNames> names;
  std::uint16_t symbol_set = kDefaultSymbolSet;
  // Ids are read from 1 without gaps, since the first one not found ends the list. After 65535 the
  // 16-bit id wraps to 0, which ends the loop.
  for (std::uint16_t id = 1; id != 0; ++id) {
    ModelRecordPtr record;
    const PclStatus s = GetModelRecord(true, model, base, ModelRecordKind::kTable, id, record);
    if (s == kPclNotFound) break;
    if (s != kPclOk) return Unlisted(id);
    const std::vector<std::uint8_t>* data = GetTableRecordData(record.get());
    DeviceFontRecord rec;
    if (!data || !ParseDeviceFontRecord(*data, rec)) return Unlisted(id);
    // record_ids, records and descriptors grow together, so one index serves all three. blocks
    // holds just the enumerated fonts and has its own numbering.
    table->record_ids.push_back(id);
    table->records.push_back(*data);
    DeviceFontDescriptor d;
    if (!FillDescriptor(d, record.get(), rec, symbol_set)) return Unlisted(id);
    table->descriptors.push_back(d);
    const WCHAR* name = GetRecordName(record.get());
    names.push_back({name ? std::u16string(name) : std::u16string(),
                     std::u16string(static_cast<const ModelTableRecord*>(record.get())->name2.view())});
  }
  if (table->record_ids.empty()) return nullptr;
  // Runs after the loop because the choice compares neighbouring records and needs all the names.
  const std::vector<bool> enumerated = ChooseEnumeratedRecords(names, truetype_families);
  for (std::size_t i = 0; i < enumerated.size(); ++i) {
    if (!enumerated[i]) continue;
    auto block = BuildDeviceFontBlock(table->records[i]);
    if (!block) return Unlisted(table->record_ids[i]);
    table->blocks.push_back(std::move(block));
  }
  return table;
}

// Builds the list ChooseEnumeratedRecords takes: each family terminated, with one more terminator
// at the end. Without a screen DC the string is empty, which reads as an empty list.
std::u16string ListSystemTrueTypeFamilies() {
  std::u16string list;
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  if (!dc) return list;
  EnumFontFamiliesW(dc, nullptr, AddTrueTypeFamily, reinterpret_cast<LPARAM>(&list));
  ReleaseDC(desktop, dc);
  list.push_back(u'\0');
  return list;
}

// Whether an enumerated font has this face name, ignoring case. Fonts that have a descriptor but
// no block are not considered.
bool OffersDeviceFace(const DeviceFontTable& table, std::u16string_view face) {
  if (face.empty()) return false;
  const std::u16string wanted(face);
  for (const auto& block : table.blocks) {
    const IFIMETRICS* ifi = block ? block->ifi() : nullptr;
    const std::size_t bytes = block ? block->ifi_storage.size() * sizeof(std::uint64_t) : 0;
    if (!ifi || ifi->dpwszFaceName <= 0) continue;
    const auto at = static_cast<std::size_t>(ifi->dpwszFaceName);
    // The name is read within the storage only: an offset outside it skips the font, and the
    // length search stops at its end even without a terminator.
    if (at >= bytes) continue;
    const auto* name = reinterpret_cast<const char16_t*>(reinterpret_cast<const std::uint8_t*>(ifi) + at);
    const std::u16string own(name, wcsnlen(name, (bytes - at) / 2));
    if (lstrcmpiW(own.c_str(), wanted.c_str()) == 0) return true;
  }
  return false;
}

// Gives the index of the first descriptor with this id, which also fits records and record_ids but
// not blocks; -1 without a table or a match.
int FindDeviceFontById(const DeviceFontTable* table, std::uint32_t font_id) {
  if (!table) return -1;
  for (std::size_t i = 0; i < table->descriptors.size(); ++i)
    if (table->descriptors[i].font_id == font_id) return static_cast<int>(i);
  return -1;
}

}  // namespace vorlgfx
