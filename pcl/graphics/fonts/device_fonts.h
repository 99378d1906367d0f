// The printer's resident fonts as GDI sees them: one DeviceFontBlock per
// enumerated font (its IFIMETRICS, widths, kerning pairs and the record), one
// DeviceFontDescriptor per font record (the PCL XL name and symbol set that
// text output needs), and the answers of the DDI font queries. The tables are
// built once per PDEV and read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fonts/font_record.h"
#include "vplat/ddi.h"
#include "vplat/windows.h"

struct ModelFile;

namespace vorlgfx {

// PCL symbol set 18N, the start of the symbol-set chain of the records.
inline constexpr std::uint16_t kDefaultSymbolSet = 590;
inline constexpr std::size_t kDeviceFontNameChars = 32;
inline constexpr std::size_t kXLResidentNameBytes = 16;
inline constexpr std::uint8_t kShiftJisCharSet = 0x80;
inline constexpr std::uint8_t kSymbolCharSet = 2;

// A font record as text output finds it.
struct DeviceFontDescriptor {
  std::u16string face;                         // the record's name, at most 32 characters
  char xl_name[kXLResidentNameBytes + 1] = {};  // ANSI, zero-terminated
  std::uint16_t symbol_set = kDefaultSymbolSet;
  std::uint32_t font_id = 0;
  std::uint8_t pitch_family = 0;
  std::uint8_t charset = 0;
  std::uint16_t weight = 0;
  std::uint8_t italic = 0;
};

// One enumerated device font.
struct DeviceFontBlock {
  std::uint32_t font_id = 0;
  std::array<std::int16_t, kEtmCount> etm{};
  std::array<std::uint16_t, 256> widths{};
  std::vector<std::uint64_t> ifi_storage;  // IFIMETRICS, names, FONTSIM and FONTDIFFs
  std::vector<FD_KERNINGPAIR> kerning;     // ended by an all-zero pair; empty without pairs
  std::vector<std::uint8_t> record;        // the record's data
  bool has_width_table = false;
  GlyphWidthTable width_table;             // over `record`

  IFIMETRICS* ifi() { return reinterpret_cast<IFIMETRICS*>(ifi_storage.data()); }
  const IFIMETRICS* ifi() const { return reinterpret_cast<const IFIMETRICS*>(ifi_storage.data()); }
};

struct DeviceFontTable {
  std::vector<std::unique_ptr<DeviceFontBlock>> blocks;  // enumeration order (DrvQueryFont index - 1)
  std::vector<DeviceFontDescriptor> descriptors;          // record order
  std::vector<std::uint16_t> record_ids;
  std::vector<std::vector<std::uint8_t>> records;         // record order: each record's data
};

// The size of the IFIMETRICS of a device font whose face and family names
// have f and m characters (each capped at 32).
[[nodiscard]] std::size_t DeviceIfiSize(std::size_t f, std::size_t m);

// The block of a record; null when the record cannot be read or one of its
// names or codes does not convert.
[[nodiscard]] std::unique_ptr<DeviceFontBlock> BuildDeviceFontBlock(std::span<const std::uint8_t> record);

// Reads every font record of the model (ids 1, 2, ... until one is missing),
// enumerating a record when its family differs from the record before it and
// its name is no installed TrueType family (`truetype_families`: a
// double-zero-terminated list, or null). Null when the model has no font
// record, or when one cannot be read or its names do not convert (said in the
// trace log): no table is made with a name or a code range left out.
[[nodiscard]] std::unique_ptr<DeviceFontTable> BuildDeviceFontList(ModelFile* model, ModelFile* base,
                                                                   const WCHAR* truetype_families);

// Which font records are offered to GDI: a record whose family differs from
// the record before it and whose name is no installed TrueType family
// (`truetype_families`: a double-zero-terminated list, or null).
struct DeviceFontNames {
  std::u16string name;
  std::u16string family;
};
[[nodiscard]] std::vector<bool> ChooseEnumeratedRecords(std::span<const DeviceFontNames> records,
                                                        const WCHAR* truetype_families);

// The installed TrueType family names (EnumFontFamiliesW on the desktop
// window's DC), double-zero-terminated; empty when the enumeration fails.
[[nodiscard]] std::u16string ListSystemTrueTypeFamilies();

// Whether a font the table offers GDI (an enumerated block) has that face
// name, the letters' case aside, as GDI matches a logical font's face to a
// printer's font.
[[nodiscard]] bool OffersDeviceFace(const DeviceFontTable& table, std::u16string_view face);

// The 0-based record index with that font id, or -1.
[[nodiscard]] int FindDeviceFontById(const DeviceFontTable* table, std::uint32_t font_id);

// The DDI queries over a PDEV's table (null: a PDEV without device fonts).
// `index` is the 1-based enumeration index. Errors set the last error as the
// engine expects and answer the failure value of each query.
[[nodiscard]] IFIMETRICS* QueryDeviceFont(DeviceFontTable* table, ULONG index);
PVOID QueryDeviceFontTree(DeviceFontTable* table, ULONG index, ULONG mode);
[[nodiscard]] LONG QueryDeviceFontData(DeviceFontTable* table, std::int32_t vertical_dpi, FONTOBJ* pfo, ULONG mode,
                                       HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cj);
[[nodiscard]] BOOL QueryDeviceAdvanceWidths(DeviceFontTable* table, FONTOBJ* pfo, ULONG mode, HGLYPH* phg, PVOID widths,
                                            ULONG count);

// A font's transform from notional to device space: XF_LTOFX answers 28.4
// units, XF_LTOL whole ones; false when the point cannot be mapped.
using FontPointMap = std::function<bool(ULONG mode, POINTL in, POINTL& out)>;
// The maximum extents of a device font (QFD_MAXEXTENTS) under `map`, its
// leading from the job's vertical resolution: the answer's size, or -1.
[[nodiscard]] LONG DeviceFontMaxExtents(const IFIMETRICS& font, std::int32_t vertical_dpi, const FontPointMap& map,
                                        FD_DEVICEMETRICS& out);

// The block of a device FONTOBJ (its iFace), or null.
[[nodiscard]] DeviceFontBlock* DeviceFontOf(DeviceFontTable* table, const FONTOBJ* pfo);

// The smallest r with r * r >= v.
[[nodiscard]] std::uint64_t CeilSqrt(std::uint64_t v);

}  // namespace vorlgfx
