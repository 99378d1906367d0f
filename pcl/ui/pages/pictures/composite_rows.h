// The layout picture composites: the finishing picture (the page
// arrangement, duplex, binding, stapling, punching, booklet or poster and the
// overlays, with the summary icons beside it) and the paper-path picture.
// A state of setting values gives row indexes into fixed tables; each row
// names a picture of the resource file and where it goes; the rows become
// layers drawn in order, the first at the bottom.
//
// Choosing the rows needs no drawing: these functions work on the state
// alone, so that the choice can be checked row by row.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vorlui {

// A layer of a composite: a picture of the resource file at x, y of the
// control. Bitmap id 0 adds no layer. Source 1 and 2 both name the resource
// file.
struct LayerRow {
  std::int32_t bitmap_id;
  std::uint8_t x;
  std::uint8_t y;
  std::uint8_t source;
  std::uint8_t reserved;
};
static_assert(sizeof(LayerRow) == 8);

// Status codes of the picture builders.
inline constexpr int kPictureOk = 0;
inline constexpr int kPictureBadArgument = 1;
inline constexpr int kPictureNoMemory = 2;
inline constexpr int kPictureSettingUnreadable = 3;
inline constexpr int kPictureRecordUnreadable = 4;
inline constexpr int kPictureNotLoaded = 5;
inline constexpr int kPictureFailed = 6;

// The setting values the finishing picture is chosen by, with their
// defaults (taken where a setting is shown disabled, hidden or locked).
struct FinishingPictureState {
  std::int32_t side = 0;         // LayoutOrientation
  std::int32_t orientation = 1;  // dmOrientation
  std::int32_t collate = 0;      // dmCollate is 1
  std::int32_t duplex = 1;       // dmDuplex
  std::int32_t colour_mode = 0;
  std::int32_t second_source = 0;
  std::int32_t pages_per_sheet = 1;
  std::int32_t arrangement = 0;  // NupOrder
  std::int32_t layout = 0;       // 0 N-up, 1 poster, 2 booklet
  std::int32_t grid = 0x202;
  std::int32_t poster_overlay = 0;
  bool watermark_text = false;  // the watermark name is not empty
  std::int32_t staple = 0;
  std::int32_t punch = 0;
  std::int32_t punch_variant_a = 0;
  std::int32_t punch_variant_b = 0;
  std::int32_t paper_size = 9;
  std::int32_t booklet_binding = 0;
  std::int32_t booklet = 0;
  std::int32_t binding = 0;  // HalfTurn
  std::int32_t second_source_mode = 0;
  std::int32_t booklet_subsets = 0;
  std::int32_t cover_sheet = 0;
  std::int32_t second_source_choice = 2;
  std::int32_t reset_per_page = 0;
  std::int32_t finishing_overlay = 0;
  std::int32_t choice_selector = 0;
  std::int32_t choice_a = 0;
  std::int32_t choice_b = 1;
  std::int32_t annotation = 0;  // the first annotation item switched on
};

// 1 or 2: how the sheet is shown, from the orientation and the pages per
// sheet (two pages side by side turn a portrait sheet).
std::int32_t PageDirection(const FinishingPictureState& state);

// The rows of the finishing picture, bottom first, and the status: the
// common group's, else the layout group's, else `state_status` (the status
// of reading the state, already mapped). `model_kind2` leaves out what a
// direct-fax model has no use for. The rows are chosen even when a status
// is not 0; a caller draws nothing then.
int SelectFinishingRows(const FinishingPictureState& state, int state_status, bool model_kind2,
                        std::vector<LayerRow>& rows);

// The setting values of the paper-path picture.
struct PaperPathSettings {
  std::int32_t orientation = 1;
  std::int32_t direction = 0;  // PaperPathDirection
  std::int32_t paper_size = 0;
  std::int32_t side = 0;   // PaperPathSide
  std::int32_t punch = 0;  // PaperPathPunch
  std::int32_t binding = 0;
  std::int32_t output = 0;  // PaperPathOutput
  std::int32_t punch_variant_a = 0;
  std::int32_t punch_variant_b = 0;
};

// The indexes into the paper-path tables; 0x7FFF adds nothing.
inline constexpr std::int32_t kNoRow = 0x7FFF;
struct PaperPathIndexes {
  std::int32_t i0, i1, i2, i3, i4;
};
PaperPathIndexes ComputePaperPathIndexes(const PaperPathSettings& settings);
// The rows of the paper-path picture, bottom first.
void SelectPaperPathRows(const PaperPathIndexes& indexes, std::vector<LayerRow>& rows);

// Telling rows of the tables, for checks against the pictures.
std::span<const LayerRow> FinishingBaseRows();
std::span<const LayerRow> PaperPathTableRows(int table);

}  // namespace vorlui
