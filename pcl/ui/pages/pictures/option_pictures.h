// The small pictures beside the choices of ten option lists (the icon
// callbacks of their list descriptors): each answers the resource icon of a
// list entry, by the entry's value alone or by the orientation the choice
// is drawn for.
#pragma once

#include <cstdint>
#include <span>

#include "controls/engine_records.h"
#include "controls/option_lists.h"
#include "pclcommon/defaults/option_lists.h"

namespace vorlui {

// A row of an oriented table: a value's portrait and landscape icons.
struct OrientedPictureRow {
  std::int32_t value;
  std::int32_t portrait;
  std::int32_t landscape;
};
// A row of a table by value only.
struct PictureRow {
  std::int32_t value;
  std::int32_t icon;
};

// A setting read from the blocks (its type not compared): 1; 0 for a null
// argument or a failed read.
int ReadOptionPictureSetting(std::uint8_t* settings, std::uint8_t* priv, vorl::DDMID id, std::int32_t* value);
// The icon of `value` in the table for the orientation (setting 7): 0 for
// none, no row, or an orientation neither 1 nor 2.
std::int32_t LookupOrientedPicture(std::uint8_t* settings, std::uint8_t* priv, std::int32_t value,
                                   std::span<const OrientedPictureRow> table);
// The orientation the duplex choices are drawn for: with PageLayout 2 the
// orientation; otherwise with 1, 4 or 16 pages a side the orientation, else
// the other one (two or eight pages a side turn the sheet). 1 with 1 or 2;
// 0 when a setting cannot be read.
int GetDuplexPictureOrientation(std::uint8_t* settings, std::uint8_t* priv, std::int32_t* orientation);

// The icon callbacks (ListIconCallback).
std::int32_t DuplexPictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                               std::uint8_t* priv);
std::int32_t PagesPerSheetPictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                      std::uint8_t* priv);
std::int32_t PageOrderPictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                  std::uint8_t* priv);
std::int32_t ColourModePictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                   std::uint8_t* priv);
std::int32_t PosterPictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                               std::uint8_t* priv);
std::int32_t ColourEnginePictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                     std::uint8_t* priv);
// The three tables no list of the pages uses yet: by orientation, by the
// finisher variant, by value.
std::int32_t OrientedChoicePictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                       std::uint8_t* priv);
std::int32_t VariantPictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                                std::uint8_t* priv);
std::int32_t ValuePictureIcon(std::int32_t control_id, const OptionEntry* entry, std::uint8_t* settings,
                              std::uint8_t* priv);

// The list descriptors of the picture lists: values with state icons and
// the picture beside each.
extern const ListDescriptor kDuplexPictureList;
extern const ListDescriptor kPagesPerSheetPictureList;
extern const ListDescriptor kPageOrderPictureList;
extern const ListDescriptor kColourModePictureList;
extern const ListDescriptor kPosterPictureList;
extern const ListDescriptor kColourEnginePictureList;

}  // namespace vorlui
