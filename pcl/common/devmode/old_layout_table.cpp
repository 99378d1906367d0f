// The old DEVMODE layouts as data.
#include "devmode/old_layout_table.h"

#include <array>
#include <cstddef>

#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;

namespace {

// Short names for the value types, so that a row in the tables below fits on one line.
constexpr std::uint16_t kText = kValueText;
constexpr std::uint16_t kU16 = kValueUShort;
constexpr std::uint16_t kS16 = kValueShort;
constexpr std::uint16_t kU32 = kValueULong;
constexpr std::uint16_t kU8 = kValueByte;

// Layout 0x100: the public DEVMODE fields at their places, the two version
// words and the model name at the head of the private part.
using enum DDMID;

// The text rows carry a size in bytes, not characters: 64 bytes are 32 UTF-16 units, which is why
// SpecVersion follows DeviceName at 64. The numeric rows leave the size 0, since their type
// already fixes the width.
constexpr std::array<OldLayoutRow, 11> kRows0100{{
    {DeviceName, kText, 0, 64},
    {SpecVersion, kU16, 64, 0},
    {DriverVersion, kU16, 66, 0},
    {Size, kU16, 68, 0},
    {DriverExtra, kU16, 70, 0},
    {Fields, kU32, 72, 0},
    {Orientation, kS16, 76, 0},
    {PaperSize, kS16, 78, 0},
    {DDMVersion, kU16, 220, 0},
    {DRVVersion, kU16, 222, 0},
    {ModelName, kText, 224, 64},
}};
constexpr std::array<OldLayoutRow, 3> kRows2000{{
    {LockedSwitch, kU32, 1008, 0},
    {PagesPerSheet, kU16, 1012, 0},
    {PosterTiles, kU16, 1014, 0},
}};
// Two texts of 10 bytes, or five UTF-16 units, lie back to back: 4924 + 10 = 4934.
constexpr std::array<OldLayoutRow, 2> kRows4005{{
    {AccountCode, kText, 4924, 10},
    {LongCode, kText, 4934, 10},
}};
constexpr std::array<OldLayoutRow, 7> kRows5002{{
    {OutputBin, kU8, 2620, 0},
    {FinisherVariant, kU8, 2621, 0},
    {BookletMode, kU8, 2622, 0},
    {ExtraTrayMedia, kU8, 2623, 0},
    {ChoiceSelector, kU8, 2624, 0},
    {ChoiceA, kU8, 2625, 0},
    {ChoiceB, kU8, 2626, 0},
}};

// A layer with no rows still counts through its full row number, and its version still has to pass
// the order check below.
constexpr std::array<OldLayoutLayer, 12> kLayers0100{{
    {0x0100, 100, kRows0100},
    {0x2000, 16, kRows2000},
    {0x3000, 17, {}},
    {0x3002, 16, {}},
    {0x4000, 3, {}},
    {0x4001, 1, {}},
    {0x4002, 2, {}},
    {0x4003, 31, {}},
    {0x4004, 63, {}},
    {0x4005, 2, kRows4005},
    {0x4006, 0, {}},
    {0x4007, 0, {}},
}};
constexpr std::array<OldLayoutLayer, 3> kLayers5000{{
    {0x5000, 182, {}},
    {0x5001, 0, {}},
    {0x5002, 7, kRows5002},
}};

constexpr std::array<OldLayoutFamily, 2> kFamilies{{
    {0x0100, 0x4007, kLayers0100},
    {0x5000, 0x5002, kLayers5000},
}};
static_assert(kFamilies.size() == kOldLayoutFamilyCount);

// Runs at compile time, so a misplaced layer stops the build. Replaying layers in order relies on
// strictly rising versions; starting `previous` at 0 also rules out a version of 0.
template <std::size_t N>
consteval bool LayersValid(const std::array<OldLayoutLayer, N>& layers, std::uint16_t first, std::uint16_t last) {
  std::uint16_t previous = 0;
  for (const OldLayoutLayer& layer : layers) {
    if (layer.version < first || layer.version > last || layer.version <= previous) return false;
    // The known rows are a subset of the layout's rows, so they can't outnumber them.
    if (layer.rows.size() > layer.full_row_count) return false;
    previous = layer.version;
  }
  return layers[0].version == first;
}
static_assert(LayersValid(kLayers0100, 0x0100, 0x4007) && LayersValid(kLayers5000, 0x5000, 0x5002));

// Adds up the stated row counts: 251 for the first family and 189 for the second give the 440 that
// the header promises.
consteval std::size_t FullRows() {
  std::size_t n = 0;
  for (const OldLayoutFamily& family : kFamilies)
    for (const OldLayoutLayer& layer : family.layers) n += layer.full_row_count;
  return n;
}
static_assert(FullRows() == kOldLayoutFullRowCount);

// The rows whose places are known: 11 + 3 + 2 of the first family, 7 of the
// second.
consteval std::size_t KnownRows() {
  std::size_t n = 0;
  for (const OldLayoutFamily& family : kFamilies)
    for (const OldLayoutLayer& layer : family.layers) n += layer.rows.size();
  return n;
}
static_assert(KnownRows() == 23);

}  // namespace

std::span<const OldLayoutFamily> OldLayoutFamilies() { return kFamilies; }

// Both bounds are inclusive and the ranges don't overlap, so at most one family matches: 0x4003
// finds the first, 0x5001 the second, and 0x4800 lies between them and gives null. The result
// points into static data and must not be freed.
const OldLayoutFamily* FindOldLayoutFamily(std::uint16_t version) {
  for (const OldLayoutFamily& family : kFamilies)
    if (version >= family.first_version && version <= family.last_version) return &family;
  return nullptr;
}
