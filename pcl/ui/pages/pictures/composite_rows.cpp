// The composite tables and their selectors. Each table holds one row per
// index value its steps can give. The tables are written out from the rules
// their indexes are built by: a row's picture is named by what the index
// means (the pages per sheet, the orientation, the arrangement, the staple
// or punch position, the sheet's direction), and parts of an index that a
// picture of this size cannot show share one picture: the side and the
// turned pages of an N-up arrangement (the orientation icon shows a turned
// page), the finishing position next to a duplex edge, the punch variants,
// the second-source choice, the line reset of the overlays. Duplex frames
// are drawn with the duplex mark, so their table holds only empty rows.
#include "pages/pictures/composite_rows.h"

#include <optional>

#include "pclcommon/base/resource_ids.h"
#include "vorldata/setting_values.h"

namespace vorlui {
namespace {

using vorlres::BitmapId;
using vorlres::number;
namespace page_layout = vorl::setting_value::page_layout;
// The selectors compare with this value alone; any other colour mode counts as colour.
constexpr std::int32_t kMonochrome = vorl::setting_value::color_mode::kMonochrome;

// Where the sheet lies in the finishing picture, by its direction; the
// layers drawn on the sheet are the sheet's size and lie where it does.
constexpr LayerRow OnSheet(std::int32_t id, std::int32_t direction) {
  // Direction 2 moves the layer 8 pixels left and 12 down from the place of direction 1. The two
  // places are those of kBase, so a layer placed here lines up with the sheet under it.
  return direction == 2 ? LayerRow{id, 87, 27, 1, 0} : LayerRow{id, 95, 15, 1, 0};
}
// The summary icons: two columns of four, 32 pixels apart.
constexpr LayerRow Icon(std::int32_t id, int column, int row) {
  // Column 1, row 2 gives x = 36 and y = 64. With two columns and four rows the largest values are
  // 36 and 96, well inside a byte.
  return LayerRow{id, static_cast<std::uint8_t>(34 * column + 2), static_cast<std::uint8_t>(32 * row), 1, 0};
}
constexpr LayerRow At(std::int32_t id, std::uint8_t x, std::uint8_t y) { return LayerRow{id, x, y, 1, 0}; }
// Bitmap id 0 marks a row that draws nothing. Selecting it is valid: the selectors skip it without
// reporting a failure.
constexpr LayerRow kEmpty{0, 0, 0, 0, 0};

// The sheet's direction for an orientation (1 or 2) and pages per sheet.
constexpr std::int32_t DirectionOf(std::int32_t orientation, std::int32_t pages) {
  // Page counts of 1, 4 and 16 keep the sheet in the direction of its pages, while 2, 8 and 32
  // turn it. Orientation 1 with 8 pages gives direction 2, and orientation 2 with 8 pages gives 1.
  const bool square = pages == 1 || pages == 4 || pages == 16;
  if (orientation == 1) return square ? 1 : 2;
  return square ? 2 : 1;
}
// The position of a page count here is its slot, from which the frame and duplex tables work out
// their rows. Reordering the list would shift those tables.
constexpr std::int32_t kNupPagesBySlot[] = {2, 4, 8, 16, 32};

// Runs the rule once for each index, at compile time for the constexpr tables. The divisions in a
// rule undo the multiplications of the IndexStep functions, so a table and its selector must
// change together.
template <std::size_t N, typename F>
constexpr std::array<LayerRow, N> Build(F row) {
  std::array<LayerRow, N> t{};
  for (std::size_t i = 0; i < N; ++i) t[i] = row(static_cast<std::int32_t>(i));
  return t;
}

// ---------------------------------------------------------------- layout 0

constexpr std::array<LayerRow, 2> kBase = {{At(number(BitmapId::kSheetPortrait), 95, 15),
                                            At(number(BitmapId::kSheetLandscape), 87, 27)}};

// Pages per sheet 1: orientation, binding.
constexpr auto kNup1 = Build<4>([](std::int32_t i) {
  // The lowest bit is the binding, which the picture does not show: rows 2 and 3 both give
  // orientation 2 and picture +4.
  const std::int32_t o = i / 2 + 1;
  return OnSheet(number(BitmapId::kNupPages) + 4 * (o - 1), DirectionOf(o, 1));
});
// 2: orientation, arrangement (1 or 2), side, binding.
constexpr auto kNup2 = Build<16>([](std::int32_t i) {
  // Row 13 gives o = 2 and a = 1, so picture +15. The two low bits, side and binding, are dropped.
  const std::int32_t o = i / 8 + 1, a = (i / 4) % 2;
  return OnSheet(number(BitmapId::kNupPages) + 10 + 4 * (o - 1) + a, DirectionOf(o, 2));
});
// 4, 8, 16 (start 0, 1, 2): orientation, arrangement (3 to 6), side, binding.
constexpr auto kNup4 = Build<96>([](std::int32_t i) {
  // Each page count takes 32 rows: orientation counts 16, arrangement 4, side 2 and binding 1. Row
  // 56 gives start 1, o = 2 and a = 2, thus 8 pages and picture +36.
  const std::int32_t start = i / 32, o = (i / 16) % 2 + 1, a = (i / 4) % 4;
  const std::int32_t pages = kNupPagesBySlot[start + 1];
  return OnSheet(number(BitmapId::kNupPages) + 10 * (start + 2) + 4 * (o - 1) + a, DirectionOf(o, pages));
});
// 32: orientation, side, binding.
constexpr auto kNup32 = Build<8>([](std::int32_t i) {
  // The arrangement has no part in this index; for 32 pages it is drawn as a layer of its own from
  // kNup32Order.
  const std::int32_t o = i / 4 + 1;
  return OnSheet(number(BitmapId::kNupPages) + 50 + 4 * (o - 1), DirectionOf(o, 32));
});
// The colour frames: one page (orientation, binding), and N-up (start 0-4
// for 2 to 32 pages; orientation, side, binding).
constexpr auto kFrame1 = Build<4>([](std::int32_t i) {
  const std::int32_t o = i / 2 + 1;
  return OnSheet(number(BitmapId::kPageFrame) + o - 1, DirectionOf(o, 1));
});
constexpr auto kFrame2 = Build<40>([](std::int32_t i) {
  // Eight rows for each of five slots. Row 21 is slot 2 (8 pages) with o = 2, so picture +5.
  const std::int32_t start = i / 8, o = (i / 4) % 2 + 1;
  return OnSheet(number(BitmapId::kNupFrames) + 2 * start + o - 1, DirectionOf(o, kNupPagesBySlot[start]));
});
// The order of 32 pages: orientation, arrangement, side, binding.
constexpr auto kNup32Order = Build<32>([](std::int32_t i) {
  const std::int32_t o = i / 16 + 1, a = (i / 4) % 4;
  return OnSheet(number(BitmapId::kNup32Order) + 4 * (o - 1) + a, DirectionOf(o, 32));
});
// Duplex with one page: short edge, orientation, finishing at the edge, binding.
constexpr auto kDuplex1 = Build<16>([](std::int32_t i) {
  // Row 13 gives flag 1 and o = 2, so direction 2 and picture +3. The pictures follow the sheet's
  // direction, not the orientation itself.
  const std::int32_t flag = i / 8, o = (i / 4) % 2 + 1, direction = DirectionOf(o, 1);
  return OnSheet(number(BitmapId::kDuplex) + 2 * flag + direction - 1, direction);
});
// Duplex with N-up: short edge and pages (start), orientation, edge, side, binding.
constexpr auto kDuplex2 = Build<160>([](std::int32_t i) {
  // The start runs from 0 to 9, five slots for each value of the flag. Start 6 is flag 1 with slot
  // 1, which means 4 pages.
  const std::int32_t start = i / 16, flag = start / 5, o = (i / 8) % 2 + 1;
  const std::int32_t direction = DirectionOf(o, kNupPagesBySlot[start % 5]);
  return OnSheet(number(BitmapId::kDuplex) + 2 * flag + direction - 1, direction);
});
// The 16 one-page rows come first, then the 160 N-up rows. Though nothing is drawn from it, its
// size still decides which indexes are accepted.
constexpr std::array<LayerRow, 16 + 160> kDuplexFrame{};
// The duplex edge: 0 and 2 the long and short edge of a portrait sheet, 1
// and 3 of a landscape one; then the finishing at that edge.
constexpr auto kDuplexEdge = Build<8>([](std::int32_t i) {
  const std::int32_t start = i / 2;
  return OnSheet(number(BitmapId::kDuplexEdge) + start, start % 2 ? 2 : 1);
});
// Staples: position (0-8) and direction.
constexpr auto kStaple = Build<18>([](std::int32_t i) { return OnSheet(number(BitmapId::kStaple) + i, i % 2 + 1); });
// Punching: holes (0-3) with their variant, and direction.
constexpr auto kPunch = Build<24>([](std::int32_t i) {
  // Each hole position takes six rows, three variants by two directions. Row 16 gives holes 2 and
  // direction 1, so picture +4.
  const std::int32_t holes = (i / 2) / 3, direction = i % 2 + 1;
  return OnSheet(number(BitmapId::kPunch) + 2 * holes + direction - 1, direction);
});

// ---------------------------------------------------------------- layouts 1 and 2

// Posters: colour, orientation, grid, binding; the cut lines by orientation and grid.
constexpr auto kPoster = Build<24>([](std::int32_t i) {
  // Row 17 gives colour 1, o = 1 and grid 2, so picture +8; the odd row number is the binding,
  // which is dropped.
  const std::int32_t colour = i / 12, o = (i / 6) % 2 + 1, grid = (i / 2) % 3;
  return OnSheet(number(BitmapId::kPoster) + 6 * colour + 3 * (o - 1) + grid, DirectionOf(o, 1));
});
// No binding in this index, so the row number is also the picture's offset.
constexpr auto kPosterCuts = Build<6>([](std::int32_t i) {
  const std::int32_t o = i / 3 + 1;
  return OnSheet(number(BitmapId::kPosterCuts) + i, DirectionOf(o, 1));
});
// Booklets, by orientation and binding (i = 2 (orientation - 1) + binding):
// rows 0-3 the stack of sheets under it, 8-11 the open spread, 28-31 the
// mark of subsets printed as jobs of their own.
constexpr std::int32_t BookletDirection(std::int32_t i) { return i / 2 == 0 ? 2 : 1; }
// Three groups share one table, and RunLayout2Selectors reaches the later two by adding 8 and 28
// to the same index of 0 to 3. Rows 4 to 7 and 12 to 27 are empty.
constexpr auto kBooklet = Build<32>([](std::int32_t r) {
  if (r < 4) return OnSheet(number(BitmapId::kBookletStack) + r / 2, BookletDirection(r));
  if (r >= 8 && r < 12) return OnSheet(number(BitmapId::kBookletSpread) + r - 8, BookletDirection(r - 8));
  if (r >= 28) return OnSheet(number(BitmapId::kBookletSubsetMark), BookletDirection(r - 28));
  return kEmpty;
});
constexpr auto kBookletSubsets = Build<4>(
    [](std::int32_t i) { return OnSheet(number(BitmapId::kBookletSubsets) + i / 2, BookletDirection(i)); });
// This index has one more binding step than that of kBooklet, so r / 2 brings back the orientation
// and booklet binding.
constexpr auto kBookletPages = Build<8>(
    [](std::int32_t r) { return OnSheet(number(BitmapId::kBookletPages) + r / 2, BookletDirection(r / 2)); });
constexpr auto kBookletFrame = Build<8>(
    [](std::int32_t r) { return OnSheet(number(BitmapId::kBookletFrame) + r / 2, BookletDirection(r / 2)); });

// ---------------------------------------------------------------- the summary icons

constexpr auto kOrientationIcons = Build<8>([](std::int32_t i) {
  // Four bindings for each orientation, but only none or some is drawn: row 6 is the second
  // orientation with binding 2, picture +3, and rows 5 and 7 share it.
  return Icon(number(BitmapId::kOrientationIcon) + 2 * (i / 4) + (i % 4 != 0), 0, 0);
});
constexpr std::array<LayerRow, 2> kCollate = {{At(number(BitmapId::kUncollatedIcon), 2, 32),
                                               At(number(BitmapId::kCollatedIcon), 2, 32)}};
constexpr auto kStaplePair = Build<18>([](std::int32_t i) {
  // Halving drops the lowest bit, the second-source choice. What is left is 3 * source + cover,
  // and sources 1 and 2 share their icons.
  const std::int32_t a = i / 2, source = a / 3, cover = a % 3;
  if (source == 0) return cover ? Icon(number(BitmapId::kCoverSheetIcon), 0, 2) : kEmpty;
  return Icon(number(cover ? BitmapId::kCoverAndSecondSourceIcon : BitmapId::kSecondSourceIcon), 0, 2);
});
constexpr auto kOverlayMarks = Build<8>([](std::int32_t i) {
  constexpr BitmapId kByMarks[] = {BitmapId::kWatermarkIcon, BitmapId::kAnnotationIcon,
                                   BitmapId::kWatermarkAndAnnotationIcon};
  // Here d has bit 1 for the annotation and bit 0 for the watermark, so 1, 2 and 3 match the three
  // icons in order, and 0 draws nothing.
  const std::int32_t d = i / 2;
  return d ? Icon(number(kByMarks[d - 1]), 0, 3) : kEmpty;
});
constexpr auto kOverlay =
    Build<2>([](std::int32_t i) { return Icon(number(BitmapId::kFinishingOverlayIcon) + i, 1, 0); });
constexpr auto kChoice = Build<8>([](std::int32_t i) { return Icon(number(BitmapId::kChoiceIcon) + i / 2, 1, 1); });

// ---------------------------------------------------------------- the paper path

constexpr auto kPath0 = Build<8>([](std::int32_t i) {
  // Drops the output bit, so rows 4 to 7 repeat rows 0 to 3. The output is drawn from the same
  // index by kPath2.
  const std::int32_t k = i % 4;
  return k % 2 ? At(number(BitmapId::kPathSheet) + k, 40, 19) : At(number(BitmapId::kPathSheet) + k, 32, 31);
});
// i1 = ((((4 e + class) 2 + flag) 2 + B) 2 + C) 4 + binding.
constexpr auto kPath1 =
    Build<256>([](std::int32_t i) { return At(number(BitmapId::kPathPaperClass) + (i / 32) % 4, 4, 58); });
constexpr auto kPath2 = Build<8>([](std::int32_t i) { return i >= 4 ? At(number(BitmapId::kPathOutput), 64, 6) : kEmpty; });
// Eight is the weight of B in i1: four bindings by two values of C.
constexpr auto kPath3 = Build<256>([](std::int32_t i) { return At(number(BitmapId::kPathFace) + (i / 8) % 2, 70, 56); });
constexpr auto kPath4 = Build<256>([](std::int32_t i) {
  const std::int32_t binding = i % 4;
  return binding ? At(number(BitmapId::kPathBinding) + binding - 1, 4, 4) : kEmpty;
});
constexpr std::array<LayerRow, 1> kPath5 = {{At(number(BitmapId::kPathOutputUnit), 52, 39)}};
constexpr auto kPath6 = Build<12>([](std::int32_t i) {
  // The remainder is the side, the lowest part of i3. Side 0 draws nothing.
  const std::int32_t s = i % 3;
  if (s == 1) return At(number(BitmapId::kPathPaperTurn), 29, 28);
  if (s == 2) return At(number(BitmapId::kPathPaperFeed), 29, 42);
  return kEmpty;
});
constexpr auto kPath7 = Build<16>([](std::int32_t i) {
  // The remainder is the punch variant m set in ComputePaperPathIndexes. Values 2 and 3 stand for
  // pictures C and B, in that order.
  switch (i % 4) {
    case 1:
      return At(number(BitmapId::kPathPunchA), 30, 53);
    case 2:
      return At(number(BitmapId::kPathPunchC), 30, 36);
    case 3:
      return At(number(BitmapId::kPathPunchB), 30, 36);
    default:
      return kEmpty;
  }
});

// ---------------------------------------------------------------- steps

using Index = std::optional<std::int32_t>;

// Each step multiplies the index so far and adds its own part in the space made free. An empty
// index passes through empty, so steps can be nested and one bad setting makes the whole lookup
// fail.
Index IndexStepOrientation(Index i, const FinishingPictureState& s) {
  if (!i || (s.orientation != 1 && s.orientation != 2)) return std::nullopt;
  return 2 * *i + (s.orientation == 2);
}
Index IndexStepSide(Index i, const FinishingPictureState& s) {
  if (!i || s.side < 0 || s.side > 2) return std::nullopt;
  // Side 1 counts as turned with orientation 2, and side 2 with orientation 1; side 0 never does.
  const bool turned = (s.side == 1 && s.orientation == 2) || (s.side == 2 && s.orientation == 1);
  return 2 * *i + turned;
}
Index IndexStepPagesPerSheet(Index i, const FinishingPictureState& s) {
  if (!i) return std::nullopt;
  // One page has no arrangement, so the index passes unchanged. Two pages accept arrangements 1
  // and 2, any other page count 3 to 6; the number of choices sets the factor of 2 or 4.
  if (s.pages_per_sheet == 1) return i;
  if (s.pages_per_sheet == 2) {
    if (s.arrangement != 1 && s.arrangement != 2) return std::nullopt;
    return 2 * *i + (s.arrangement == 2);
  }
  if (s.arrangement < 3 || s.arrangement > 6) return std::nullopt;
  return 4 * *i + (s.arrangement - 3);
}
Index IndexStepBinding(Index i, const FinishingPictureState& s) {
  if (!i) return std::nullopt;
  // Bindings 1 and 2 follow the orientation when there is one page or side is 0, and otherwise the
  // side. With side 0 and orientation 1, binding 1 adds 0 and binding 2 adds 1; orientation 2
  // swaps them. Bindings 0 and 3 are fixed.
  const bool plain = s.pages_per_sheet == 1 || s.side == 0;
  std::int32_t d = 0;
  switch (s.binding) {
    case 0:
      d = 0;
      break;
    case 3:
      d = 1;
      break;
    case 1:
      d = plain ? (s.orientation == 2) : (s.side == 2);
      break;
    case 2:
      d = plain ? (s.orientation == 1) : (s.side == 1);
      break;
    default:
      return std::nullopt;
  }
  return 2 * *i + d;
}
Index IndexStepDuplex(Index i, const FinishingPictureState& s) {
  if (!i) return std::nullopt;
  const std::int32_t direction = PageDirection(s);
  // The duplex setting and the sheet's direction together pick one of two edges, and the added bit
  // tells whether punching or stapling lies at it. Staple 6 counts for both edges. Duplex values
  // other than 2 and 3 give no index, so callers sort those out first.
  const bool first = (s.duplex == 2 && direction == 1) || (s.duplex == 3 && direction == 2);
  const bool second = (s.duplex == 2 && direction == 2) || (s.duplex == 3 && direction == 1);
  if (first) return 2 * *i + (s.punch == 3 || (s.staple >= 4 && s.staple <= 6));
  if (second) return 2 * *i + (s.punch == 4 || (s.staple >= 6 && s.staple <= 8));
  return std::nullopt;
}
Index StepTwoValues(Index i, std::int32_t value) {
  if (!i || (value != 0 && value != 1)) return std::nullopt;
  return 2 * *i + value;
}
Index IndexStepGrid(Index i, const FinishingPictureState& s) {
  if (!i) return std::nullopt;
  // Each grid is known by its exact code, and any other code gives no index.
  switch (s.grid) {
    case 0x202:
      return 3 * *i;
    case 0x303:
      return 3 * *i + 1;
    case 0x404:
      return 3 * *i + 2;
    default:
      return std::nullopt;
  }
}

// Where the selectors put their rows and keep the first failure.
class Selection {
 public:
  // The rows are held by reference, so the vector must outlive this object. Rows already in it
  // stay, and new ones go behind them.
  explicit Selection(std::vector<LayerRow>& rows) : rows_(rows) {}
  void Add(std::span<const LayerRow> table, Index i) {
    // The range test lets a selector pass a computed index unchecked. A bad index adds no row and
    // records a failure, but the selectors after it still run.
    if (!i || *i < 0 || static_cast<std::size_t>(*i) >= table.size()) return Fail();
    if (table[*i].bitmap_id != 0) rows_.push_back(table[*i]);
  }
  void Fail(int status = kPictureFailed) {
    // A later failure does not replace the first one.
    if (status_ == kPictureOk) status_ = status;
  }
  int status() const { return status_; }

 private:
  std::vector<LayerRow>& rows_;
  int status_ = kPictureOk;
};

// One page has no slot, so callers handle it before they ask.
std::optional<std::int32_t> NupSlot(std::int32_t pages) {
  for (std::int32_t k = 0; k < 5; ++k)
    if (kNupPagesBySlot[k] == pages) return k;
  return std::nullopt;
}

void SelectNupLayer(Selection& out, const FinishingPictureState& s) {
  switch (s.pages_per_sheet) {
    case 1:
      return out.Add(kNup1, IndexStepBinding(IndexStepOrientation(0, s), s));
    case 2:
      return out.Add(kNup2, IndexStepBinding(IndexStepSide(IndexStepPagesPerSheet(IndexStepOrientation(0, s), s), s), s));
    case 4:
    case 8:
    case 16: {
      const std::int32_t start = s.pages_per_sheet == 4 ? 0 : s.pages_per_sheet == 8 ? 1 : 2;
      // The nesting runs from the highest part to the lowest and has to match the divisions in
      // kNup4. For 8 pages, orientation 2, arrangement 5, side 0 and binding 0, the index grows 1,
      // 3, 14, 28, 56.
      return out.Add(kNup4, IndexStepBinding(IndexStepSide(IndexStepPagesPerSheet(IndexStepOrientation(start, s), s), s), s));
    }
    case 32:
      return out.Add(kNup32, IndexStepBinding(IndexStepSide(IndexStepOrientation(0, s), s), s));
    default:
      return out.Fail();
  }
}

void SelectNupFrameLayer(Selection& out, const FinishingPictureState& s) {
  // A monochrome page has no colour frame, which is not a failure.
  if (s.colour_mode == kMonochrome) return;
  if (s.pages_per_sheet == 1) return out.Add(kFrame1, IndexStepBinding(IndexStepOrientation(0, s), s));
  const auto slot = NupSlot(s.pages_per_sheet);
  if (!slot) return out.Fail();
  out.Add(kFrame2, IndexStepBinding(IndexStepSide(IndexStepOrientation(*slot, s), s), s));
}

void SelectNup32Layer(Selection& out, const FinishingPictureState& s) {
  if (s.pages_per_sheet != 32) return;
  // The arrangement of 32 pages is first checked here, so a value outside 3 to 6 fails in this
  // layer while the page layer is still added.
  out.Add(kNup32Order, IndexStepBinding(IndexStepSide(IndexStepPagesPerSheet(IndexStepOrientation(0, s), s), s), s));
}

// The duplex index of the duplex and duplex-frame tables, and whether the
// pages are one per sheet.
Index DuplexIndex(const FinishingPictureState& s) {
  // Callers let only duplex 2 and 3 through, so 1 means duplex 3.
  const std::int32_t flag = s.duplex == 2 ? 0 : 1;
  Index i;
  if (s.pages_per_sheet == 1) {
    i = flag;
  } else {
    const auto slot = NupSlot(s.pages_per_sheet);
    if (!slot) return std::nullopt;
    // Duplex 3 with 4 pages gives 5 + 1 = 6, the start that kDuplex2 splits again by dividing by
    // 5.
    i = flag * 5 + *slot;
  }
  i = IndexStepDuplex(IndexStepOrientation(i, s), s);
  // The side step is left out for one page because kDuplex1 has no place for it; adding it would
  // double the index and could pass the table's end.
  if (s.pages_per_sheet != 1) i = IndexStepSide(i, s);
  return IndexStepBinding(i, s);
}

void SelectDuplexLayer(Selection& out, const FinishingPictureState& s) {
  if (s.duplex == 1) return;
  if (s.duplex != 2 && s.duplex != 3) return out.Fail();
  const Index i = DuplexIndex(s);
  if (s.pages_per_sheet == 1) return out.Add(kDuplex1, i);
  out.Add(kDuplex2, i);
}

void SelectDuplexFrameLayer(Selection& out, const FinishingPictureState& s) {
  if (s.colour_mode == kMonochrome || s.duplex == 1) return;
  if (s.duplex != 2 && s.duplex != 3) return out.Fail();
  Index i = DuplexIndex(s);
  // Skips the 16 one-page rows at the front of the table. The rows are empty, but the lookup still
  // reports settings that give no index.
  if (i && s.pages_per_sheet != 1) i = *i + 16;
  out.Add(kDuplexFrame, i);
}

void SelectDuplexEdgeLayer(Selection& out, const FinishingPictureState& s) {
  if (s.duplex == 1) return;
  if (s.duplex != 2 && s.duplex != 3) return out.Fail();
  const std::int32_t flag = s.duplex == 3;
  // Bit 0 is the sheet's direction and bit 1 the duplex flag, so duplex 3 on a sheet of direction
  // 2 gives 3.
  const std::int32_t start = PageDirection(s) == 2 ? (flag ? 3 : 1) : 2 * flag;
  out.Add(kDuplexEdge, IndexStepDuplex(start, s));
}

void SelectStapleLayer(Selection& out, const FinishingPictureState& s) {
  std::int32_t a = 0;
  switch (s.staple) {
    case 0:
      return;
    case 1:
    case 10:
      a = 0;
      break;
    case 2:
    case 9:
      a = 1;
      break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      // Staples 3 to 8 take positions 2 to 7. Values 1 and 10 share position 0, 2 and 9 share
      // position 1, and 11 takes the last, so the index ends at 17 for 18 rows.
      a = s.staple - 1;
      break;
    case 11:
      a = 8;
      break;
    default:
      return out.Fail();
  }
  out.Add(kStaple, 2 * a + (PageDirection(s) == 2));
}

void SelectPunchLayer(Selection& out, const FinishingPictureState& s) {
  std::int32_t a = 0;
  switch (s.punch) {
    case 0:
      return;
    case 1:
    case 5:
      a = 0;
      break;
    case 2:
    case 3:
    case 4:
      a = s.punch - 1;
      break;
    default:
      return out.Fail();
  }
  // Variant A wins when both are 1. Punch 3 with variant A gives c = 3 * 2 + 2 = 8, and direction
  // 1 makes it row 16.
  const std::int32_t c = 3 * a + (s.punch_variant_a == 1 ? 2 : s.punch_variant_b == 1 ? 1 : 0);
  out.Add(kPunch, 2 * c + (PageDirection(s) == 2));
}

int RunLayout0Selectors(std::vector<LayerRow>& rows, const FinishingPictureState& s) {
  Selection out(rows);
  // Rows go in by call order: the sheet first, the staple and punch last. Each selector runs even
  // after a failure, so the rows may be partly filled when the status is not kPictureOk.
  out.Add(kBase, PageDirection(s) == 2);
  SelectNupLayer(out, s);
  SelectNupFrameLayer(out, s);
  SelectNup32Layer(out, s);
  SelectDuplexLayer(out, s);
  SelectDuplexFrameLayer(out, s);
  SelectDuplexEdgeLayer(out, s);
  SelectStapleLayer(out, s);
  SelectPunchLayer(out, s);
  return out.status();
}

// The poster, and its cut lines when they are printed.
void SelectPosterLayer(Selection& out, const FinishingPictureState& s) {
  // Colour is the highest part of the index, so it is the start value, 0 or 1, before the other
  // steps.
  out.Add(kPoster, IndexStepBinding(IndexStepGrid(IndexStepOrientation(s.colour_mode != kMonochrome, s), s), s));
  if (s.poster_overlay) out.Add(kPosterCuts, IndexStepGrid(IndexStepOrientation(0, s), s));
}

int RunLayout1Selectors(std::vector<LayerRow>& rows, const FinishingPictureState& s) {
  Selection out(rows);
  SelectPosterLayer(out, s);
  return out.status();
}

int RunLayout2Selectors(std::vector<LayerRow>& rows, const FinishingPictureState& s) {
  Selection out(rows);
  // An index of 0 to 3, shared by the layers below. When it is empty each layer asked for fails.
  const Index i = StepTwoValues(IndexStepOrientation(0, s), s.booklet_binding);
  // Keeps an empty index empty, so an offset cannot turn a failure into a valid row.
  const auto plus = [&](std::int32_t n) { return i ? Index(*i + n) : std::nullopt; };
  if (s.booklet) out.Add(kBooklet, i);
  if (s.booklet && s.booklet_subsets) out.Add(kBookletSubsets, i);
  out.Add(kBooklet, plus(8));
  out.Add(kBookletPages, IndexStepBinding(i, s));
  if (s.colour_mode != kMonochrome) out.Add(kBookletFrame, IndexStepBinding(i, s));
  if (s.booklet_subsets) out.Add(kBooklet, plus(28));
  return out.status();
}

int RunCommonSelectors(std::vector<LayerRow>& rows, const FinishingPictureState& s, bool model_kind2) {
  Selection out(rows);
  {
    const Index i = IndexStepOrientation(0, s);
    // The binding is used here as it stands, not folded to one bit, so it needs a range check of
    // its own: 4 would otherwise land in the next orientation's rows.
    if (s.binding < 0 || s.binding > 3)
      out.Fail();
    else
      out.Add(kOrientationIcons, i ? Index(4 * *i + s.binding) : std::nullopt);
  }
  if (!model_kind2) out.Add(kCollate, s.collate ? 1 : 0);
  if (!model_kind2) {
    const std::int32_t source = s.second_source ? (s.second_source_mode == 1 ? 2 : 1) : 0;
    // The parts are checked before they are combined, because a wrong part can still give an index
    // inside the table: source 0 with cover 3 would equal source 1 with cover 0.
    if (s.cover_sheet < 0 || s.cover_sheet > 2 || s.second_source_choice < 0 || s.second_source_choice > 2)
      out.Fail();
    else
      out.Add(kStaplePair, 2 * (3 * source + s.cover_sheet) + (s.second_source_choice == 1));
  }
  {
    const std::int32_t d = 2 * (s.annotation != 0) + (s.watermark_text ? 1 : 0);
    out.Add(kOverlayMarks, 2 * d + (s.reset_per_page == 1));
  }
  // Staples 9 and 10 and punch 5 bring this icon even when the overlay flag is off. The staple and
  // punch layers draw these values like 2, 1 and 1.
  if (s.finishing_overlay || s.staple == 9 || s.staple == 10 || s.punch == 5) out.Add(kOverlay, IndexStepOrientation(0, s));
  // Selector 0 shows no icon and is no failure. Values 1 to 4 give rows 0 to 7, so selector 4 with
  // choice 1 reaches the last one.
  if (!model_kind2 && s.choice_selector != 0) {
    if (s.choice_selector < 1 || s.choice_selector > 4 || (s.choice_a != 0 && s.choice_a != 1))
      out.Fail();
    else
      out.Add(kChoice, 2 * (s.choice_selector - 1) + s.choice_a);
  }
  return out.status();
}

}  // namespace

std::int32_t PageDirection(const FinishingPictureState& state) {
  return DirectionOf(state.orientation, state.pages_per_sheet);
}

int SelectFinishingRows(const FinishingPictureState& state, int state_status, bool model_kind2,
                        std::vector<LayerRow>& rows) {
  int layout_status = kPictureOk;
  switch (state.layout) {
    case page_layout::kNup:
      layout_status = RunLayout0Selectors(rows, state);
      break;
    case page_layout::kPoster:
      layout_status = RunLayout1Selectors(rows, state);
      break;
    case page_layout::kBooklet:
      layout_status = RunLayout2Selectors(rows, state);
      break;
    default:
      // An unknown layout adds no layout rows, but the summary icons below are still selected.
      layout_status = kPictureSettingUnreadable;
      break;
  }
  const int common_status = RunCommonSelectors(rows, state, model_kind2);
  // The common status comes first, then that of the layout, and the caller's own status is
  // returned only when both are kPictureOk.
  if (common_status != kPictureOk) return common_status;
  if (layout_status != kPictureOk) return layout_status;
  return state_status;
}

PaperPathIndexes ComputePaperPathIndexes(const PaperPathSettings& s) {
  // An unknown paper size keeps flag 1 and no class. Only i1 is lost by that; the other indexes
  // are still worked out.
  std::int32_t paper_class = kNoRow, flag = 1;
  switch (s.paper_size) {
    case 1:
      paper_class = 2, flag = 0;
      break;
    case 3:
      paper_class = 2, flag = 1;
      break;
    case 8:
      paper_class = 0, flag = 1;
      break;
    case 9:
      paper_class = 0, flag = 0;
      break;
    case 12:
      paper_class = 1, flag = 1;
      break;
    case 13:
      paper_class = 1, flag = 0;
      break;
    case 257:
      paper_class = 3, flag = 1;
      break;
    case 258:
      paper_class = 3, flag = 0;
      break;
    default:
      break;
  }
  std::int32_t a = 0, b = 0, c = 0;
  // The flag decides which setting feeds which part. With flag 1, a and c are opposites taken from
  // the orientation, and b comes from the direction; with flag 0, a and b both follow the
  // orientation, and c the direction.
  if (flag == 1) {
    a = s.orientation == 1;
    c = s.orientation != 1;
    b = s.direction != 1;
  } else {
    a = b = s.orientation != 1;
    c = s.direction != 1;
  }
  const std::int32_t binding = s.binding >= 1 && s.binding <= 3 ? s.binding : 0;
  const std::int32_t e = s.output != 0;
  const std::int32_t side = s.side == 1 || s.side == 2 ? s.side : 0;
  // Zero draws no punch mark. It also stays when the variants fit none of the three cases, such as
  // both at 0 or 1 but neither matched by a higher value.
  std::int32_t m = 0;
  if (s.punch) {
    if (s.punch_variant_a == 1)
      m = 2;
    else if (s.punch_variant_a == 0 && s.punch_variant_b == 0)
      m = 1;
    else if (s.punch_variant_a == 0 && s.punch_variant_b == 1)
      m = 3;
  }
  PaperPathIndexes out{};
  out.i0 = 4 * e + 2 * flag + a;
  // Paper size 8, orientation 2, direction 1, output on and binding 2 give class 0, flag 1, b = 0
  // and c = 1, so i0 = 6 and i1 = 150. The tables split 150 again: 150 / 32 % 4 = 0 is the class,
  // and 150 % 4 = 2 the binding.
  out.i1 = paper_class == kNoRow ? kNoRow : ((((4 * e + paper_class) * 2 + flag) * 2 + b) * 2 + c) * 4 + binding;
  out.i2 = (e == 1 && flag == 1 && c == 1) ? 0 : kNoRow;
  out.i3 = 3 * (2 * flag + a) + side;
  out.i4 = 4 * (2 * flag + a) + m;
  return out;
}

void SelectPaperPathRows(const PaperPathIndexes& x, std::vector<LayerRow>& rows) {
  const auto add = [&](std::span<const LayerRow> table, std::int32_t i) {
    // An index outside its table is passed over silently, with no status as in Selection, since
    // kNoRow is a normal result here.
    if (i == kNoRow || i < 0 || static_cast<std::size_t>(i) >= table.size()) return;
    if (table[i].bitmap_id != 0) rows.push_back(table[i]);
  };
  add(kPath0, x.i0);
  add(kPath1, x.i1);
  // Shares i0 with kPath0, as kPath1, kPath3 and kPath4 share i1; each table reads its own part of
  // the index.
  add(kPath2, x.i0);
  add(kPath3, x.i1);
  add(kPath4, x.i1);
  add(kPath5, x.i2);
  add(kPath6, x.i3);
  add(kPath7, x.i4);
}

std::span<const LayerRow> FinishingBaseRows() { return kBase; }

// The spans point at static tables and stay valid. Tables 1 to 4 give an empty span, like a number
// that is no table.
std::span<const LayerRow> PaperPathTableRows(int table) {
  switch (table) {
    case 0:
      return kPath0;
    case 5:
      return kPath5;
    case 6:
      return kPath6;
    case 7:
      return kPath7;
    default:
      return {};
  }
}

}  // namespace vorlui
