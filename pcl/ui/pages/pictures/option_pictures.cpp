// The option pictures' tables and icon callbacks.
#include "pages/pictures/option_pictures.h"


#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_values.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// Answers the resource icon to draw beside one entry of an option list, or 0 for none. A list
// descriptor holds the address of an icon callback; the callback checks its arguments and searches
// a constant table for the entry's 16-bit code. Lists by value take the icon straight from the
// row, while oriented lists also read the orientation from the settings blocks and take the
// portrait or landscape column. The duplex pictures first work out whether the sheet is turned,
// and the variant pictures choose among three columns by the punch and finisher settings. Nothing
// is kept between calls.
constexpr OrientedPictureRow kDuplexRows[] = {{1, 2354, 2405}, {2, 2355, 2406}, {3, 2356, 2407}};
constexpr OrientedPictureRow kPagesPerSheetRows[] = {{1, 2357, 2357},  {2, 2358, 2359},  {4, 2360, 2361},
                                                     {8, 2362, 2363},  {16, 2364, 2365}, {32, 2366, 2367}};
// The row for 0 holds icon 0, so it answers the same as a value without a row. Only the values 1
// and 2 change with the orientation: 1 gives 2369 in portrait and 2371 in landscape.
constexpr OrientedPictureRow kPageOrderRows[] = {{0, 0, 0},          {1, 2369, 2371},    {2, 2368, 2370},
                                                 {3, 2375, 2375},    {4, 2374, 2374},    {5, 2373, 2373},
                                                 {6, 2372, 2372}};
constexpr PictureRow kColourModeRows[] = {{0, 2376}, {1, 2377}, {2, 2378}};
constexpr PictureRow kPosterRows[] = {{514, 2379}, {771, 2380}, {1028, 2381}};
constexpr PictureRow kColourEngineRows[] = {{0, 2400}, {3, 2401}, {4, 2402}, {5, 2403}, {6, 2404}};
// Only the values 9 to 11 differ by orientation, and there the portrait icon has the higher
// number: 9 gives 2392 in portrait and 2391 in landscape.
constexpr OrientedPictureRow kOrientedChoiceRows[] = {
    {0, 2382, 2382}, {1, 2388, 2388}, {2, 2386, 2386},  {3, 2390, 2390},  {4, 2384, 2384},  {5, 2389, 2389},
    {6, 2383, 2383}, {7, 2387, 2387}, {8, 2385, 2385},  {9, 2392, 2391},  {10, 2394, 2393}, {11, 2424, 2423}};
// The position in icons is chosen by VariantPictureIcon: 0 in the plain case, 1 when PunchVariantA
// is 1, 2 when FinisherVariant is not 0.
struct VariantRow {
  std::int32_t value;
  std::int32_t icons[3];
};
constexpr VariantRow kVariantRows[] = {{0, {2408, 2408, 2408}},
                                       {1, {2409, 2413, 2417}},
                                       {2, {2410, 2414, 2418}},
                                       {3, {2411, 2415, 2419}},
                                       {4, {2412, 2416, 2420}}};
// Value 5 goes by orientation instead of by punch or finisher, so it stands outside kVariantRows
// and is tested before that table.
constexpr OrientedPictureRow kVariantTurnedRow{5, 2421, 2422};
constexpr PictureRow kValueRows[] = {{0, 2395}, {1, 2396}, {2, 2398}, {3, 2399}, {4, 2397}};

// A row's value against an entry's first 16 bits.
bool Matches(std::int32_t row_value, const OptionEntry* entry) {
  // The cast makes both sides 16 bits wide, so a row value must fit in 16 bits to be told apart
  // from others. The entry is dereferenced here, so callers check it with Usable first.
  return static_cast<std::uint16_t>(row_value) == OptionEntryCode(*entry);
}

// The shared guard of the callbacks: control id 0 or a null pointer ends in icon 0. Beyond this
// test the control id has no part in choosing the picture.
bool Usable(std::int32_t control_id, const OptionEntry* entry, const std::uint8_t* settings, const std::uint8_t* priv) {
  return control_id != 0 && entry && settings && priv;
}

// Works for any row type with a value member; the first matching row wins. A caller that passes a
// plain array names Row itself, because template deduction does not convert an array to a span.
template <typename Row>
const Row* FindRow(std::span<const Row> table, const OptionEntry* entry) {
  for (const Row& row : table)
    if (Matches(row.value, entry)) return &row;
  return nullptr;
}

std::int32_t ByValue(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings, std::uint8_t* priv,
                     std::span<const PictureRow> table) {
  // The two blocks are only tested for null here; the entry's value alone decides the icon.
  if (!Usable(control_id, entry, settings, priv)) return 0;
  const PictureRow* row = FindRow(table, entry);
  return row ? row->icon : 0;
}

std::int32_t OrientedIcon(const OrientedPictureRow& row, std::int32_t orientation) {
  return orientation == 1 ? row.portrait : orientation == 2 ? row.landscape : 0;
}

std::int32_t ByOrientation(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                           std::uint8_t* priv, std::span<const OrientedPictureRow> table) {
  // The orientation must be readable even for a row whose two icons are equal: without it the
  // answer is 0, not the common icon.
  if (!Usable(control_id, entry, settings, priv)) return 0;
  return LookupOrientedPicture(settings, priv, OptionEntryCode(*entry), table);
}

constexpr std::uint16_t kPictureListFlags = kListStateIcons | kListSecondIcon;

}  // namespace

int ReadOptionPictureSetting(std::uint8_t* settings, std::uint8_t* priv, DDMID id, std::int32_t* value) {
  if (!settings || !priv || !value) return 0;
  // On a failed read *value is left as it was, so a caller that goes on after a 0 sees its own
  // initial value.
  const SettingResult<SettingValue> read = SettingsView::OfBlock(settings, priv).Read(id);
  if (!read) return 0;
  *value = read->Int();
  return 1;
}

// Both values are compared by their low 16 bits, as in Matches. With kPagesPerSheetRows, value 2
// and orientation 2 the second row matches and 2359 is returned.
std::int32_t LookupOrientedPicture(std::uint8_t* settings, std::uint8_t* priv, std::int32_t value,
                                   std::span<const OrientedPictureRow> table) {
  std::int32_t orientation = 0;
  if (!ReadOptionPictureSetting(settings, priv, DDMID::Orientation, &orientation)) return 0;
  for (const OrientedPictureRow& row : table)
    if (static_cast<std::uint16_t>(row.value) == static_cast<std::uint16_t>(value)) return OrientedIcon(row, orientation);
  return 0;
}

// Writes *orientation only on success. With 2 pages a side and orientation 1 the result is 2, so
// the duplex entry 2 is drawn with 2406 instead of 2355.
int GetDuplexPictureOrientation(std::uint8_t* settings, std::uint8_t* priv, std::int32_t* orientation) {
  std::int32_t layout = 0, turned = 0, pages = 0;
  if (!orientation || !ReadOptionPictureSetting(settings, priv, DDMID::PageLayout, &layout) ||
      !ReadOptionPictureSetting(settings, priv, DDMID::Orientation, &turned))
    return 0;
  // A booklet keeps the plain orientation whatever the number of pages a side, so that setting is
  // not read for it.
  if (layout != vorl::setting_value::page_layout::kBooklet) {
    // The number of pages a side is always read here: when it cannot be
    // read the sheet is taken as not turned.
    if (!ReadOptionPictureSetting(settings, priv, DDMID::PagesPerSheet, &pages)) pages = 1;
    // 1, 4 and 16 pages keep the orientation; 2, 8 and 32 swap it.
    if (pages != 1 && pages != 4 && pages != 16) turned = turned == 1 ? 2 : 1;
  }
  *orientation = turned;
  return 1;
}

std::int32_t DuplexPictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                               std::uint8_t* priv) {
  if (!Usable(control_id, entry, settings, priv)) return 0;
  std::int32_t orientation = 0;
  // Stops before the table search, since an unreadable layout or orientation leaves no column to
  // choose.
  if (!GetDuplexPictureOrientation(settings, priv, &orientation)) return 0;
  const OrientedPictureRow* row = FindRow<OrientedPictureRow>(kDuplexRows, entry);
  return row ? OrientedIcon(*row, orientation) : 0;
}

std::int32_t PagesPerSheetPictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                      std::uint8_t* priv) {
  return ByOrientation(control_id, entry, settings, priv, kPagesPerSheetRows);
}

std::int32_t PageOrderPictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                  std::uint8_t* priv) {
  return ByOrientation(control_id, entry, settings, priv, kPageOrderRows);
}

std::int32_t ColourModePictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                   std::uint8_t* priv) {
  return ByValue(control_id, entry, settings, priv, kColourModeRows);
}

std::int32_t PosterPictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                               std::uint8_t* priv) {
  return ByValue(control_id, entry, settings, priv, kPosterRows);
}

std::int32_t ColourEnginePictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                     std::uint8_t* priv) {
  return ByValue(control_id, entry, settings, priv, kColourEngineRows);
}

std::int32_t OrientedChoicePictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                       std::uint8_t* priv) {
  return ByOrientation(control_id, entry, settings, priv, kOrientedChoiceRows);
}

std::int32_t VariantPictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                std::uint8_t* priv) {
  if (!Usable(control_id, entry, settings, priv)) return 0;
  // Must come before the table search: kVariantRows has no row for 5, so the search would answer
  // 0.
  if (Matches(kVariantTurnedRow.value, entry)) {
    std::int32_t orientation = 0;
    if (!ReadOptionPictureSetting(settings, priv, DDMID::Orientation, &orientation)) return 0;
    return OrientedIcon(kVariantTurnedRow, orientation);
  }
  const VariantRow* row = FindRow<VariantRow>(kVariantRows, entry);
  if (!row) return 0;
  std::int32_t punch = 0, finisher = 0;
  // A setting that cannot be read counts as not set, so the plain column remains the fallback. The
  // punch setting goes first and, when it is 1, the finisher is not read: entry 3 then gives 2415;
  // with only the finisher set it gives 2419, with neither 2411.
  const bool b = ReadOptionPictureSetting(settings, priv, DDMID::PunchVariantA, &punch) && punch == 1;
  const bool c = !b && ReadOptionPictureSetting(settings, priv, DDMID::FinisherVariant, &finisher) && finisher != 0;
  return row->icons[b ? 1 : c ? 2 : 0];
}

std::int32_t ValuePictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                              std::uint8_t* priv) {
  return ByValue(control_id, entry, settings, priv, kValueRows);
}

// The header's extern declarations give these constants external linkage; a const at namespace
// scope would otherwise be local to this file. The last member is the callback that supplies the
// pictures.
const ListDescriptor kDuplexPictureList{kListValues, 0, 0, kPictureListFlags, nullptr, nullptr, &DuplexPictureIcon};
const ListDescriptor kPagesPerSheetPictureList{kListValues, 0, 0, kPictureListFlags, nullptr, nullptr,
                                               &PagesPerSheetPictureIcon};
const ListDescriptor kPageOrderPictureList{kListValues, 0, 0, kPictureListFlags, nullptr, nullptr,
                                           &PageOrderPictureIcon};
const ListDescriptor kColourModePictureList{kListValues, 0, 0, kPictureListFlags, nullptr, nullptr,
                                            &ColourModePictureIcon};
const ListDescriptor kPosterPictureList{kListValues, 0, 0, kPictureListFlags, nullptr, nullptr, &PosterPictureIcon};
const ListDescriptor kColourEnginePictureList{kListValues, 0, 0, kPictureListFlags, nullptr, nullptr,
                                              &ColourEnginePictureIcon};

}  // namespace vorlui
