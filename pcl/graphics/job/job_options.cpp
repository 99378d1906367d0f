// Reading the job options and the page layout from the job's settings.
#include <algorithm>
#include <cstring>

#include "job/job_options.h"
#include "pclcommon/jobheader/driver_copies.h"
#include "pclcommon/settings/applicability.h"
#include "vorldata/setting_values.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;
using namespace vorl::setting_value;

// Settings as stored and as they apply; a failed read answers -1, which no
// checked setting takes.
class JobSettings {
 public:
  explicit JobSettings(const SettingsView& v) : v_(v) {}
  // Callers lean on what the -1 turns into: a test for 1 reads it as off, a mask with 0xFF makes
  // it 255, which the upper bounds on masked values refuse, and Map finds it in no table.
  std::int32_t Stored(DDMID id) const { return v_.Int(id).value_or(-1); }
  std::int32_t Applicable(DDMID id) const {
    const SettingResult<SettingValue> r = ReadApplicable(v_, id);
    return r ? r->Int() : -1;
  }
  const SettingsView& View() const { return v_; }
  // An unreadable text counts the same as an empty one.
  bool TextGiven(DDMID id) const {
    const SettingResult<std::u16string_view> t = v_.Text(id);
    return t && !t->empty();
  }

 private:
  SettingsView v_;
};

bool Feature(const ModelFeatureBits& f, ModelFeature feature) { return TestFeatureBit(f, feature); }

// A table of (setting value, option) pairs; -1 when the value is not listed.
struct Mapping {
  std::int32_t from;
  std::int32_t to;
};
// The option values in the tables are all zero or more, so -1 can't be mistaken for a mapped
// result.
template <std::size_t N>
std::int32_t Map(const Mapping (&table)[N], std::int32_t value) {
  for (const Mapping& m : table)
    if (m.from == value) return m.to;
  return -1;
}

// Settings 2 and 3 both print two sides; what tells them apart is kept by kBinding, which maps the
// same Duplex setting.
constexpr Mapping kSides[] = {{1, 1}, {2, 2}, {3, 2}};
constexpr Mapping kPagesPerSide[] = {{1, 1}, {2, 2}, {4, 4}, {8, 8}, {16, 16}, {32, 32}};
// The tile count stands in both bytes of the setting and only square posters are listed: 0x0303
// gives 3, used for columns and rows alike.
constexpr Mapping kPosterTiles[] = {{0x0202, 2}, {0x0303, 3}, {0x0404, 4}};
constexpr Mapping kBinding[] = {{1, 0}, {2, 2}, {3, 1}};
// Nine positions fold onto no edge (0) and four edges: 1 and 3 give edge 1, 2 and 7 edge 2, 5 and
// 6 edge 3, 4 and 8 edge 4.
constexpr Mapping kShiftEdge[] = {{0, 0}, {1, 1}, {3, 1}, {2, 2}, {7, 2}, {4, 4}, {8, 4}, {5, 3}, {6, 3}};
constexpr Mapping kBookletBinding[] = {{0, 1}, {1, 2}};

// Columns and rows of an N-up grid.
struct Grid {
  std::uint16_t pages;
  std::int16_t columns;
  std::int16_t rows;
};
// Columns times rows equals the page count, as in 8 = 2 x 4. One page has no entry, so the reader
// of the table must start from a 1 x 1 grid.
constexpr Grid kGrids[] = {{2, 1, 2}, {4, 2, 2}, {8, 2, 4}, {16, 4, 4}, {32, 4, 8}};

// The page counts whose grid is not square: 1 x 2, 2 x 4 and 4 x 8.
bool OddGrid(std::uint16_t pages) { return pages == 2 || pages == 8 || pages == 32; }

int LoadColor(JobOptions& o, const JobSettings& s) {
  const std::int32_t mode = s.Stored(DDMID::ColorMode);
  // Read before the switch, because the last colour mode is settled by it.
  o.auto_color_switch = s.Stored(DDMID::AutoColorSwitch) != 0;
  switch (mode) {
    case color_mode::kAutomatic: o.color_mode = kColorAutomatic; break;
    case color_mode::kMonochrome: o.color_mode = kColorMonochrome; break;
    case color_mode::kColour: o.color_mode = kColorColor; break;
    case color_mode::kColourOrAutomatic: o.color_mode = o.auto_color_switch ? kColorAutomatic : kColorColor; break;
    default: return -1;
  }
  // Counting needs three things together: the check applies, the low byte of its switch is 1, and
  // the colour mode resolved above is automatic. In a plain colour or monochrome job the limit is
  // not even read.
  o.color_count_check = s.Applicable(DDMID::ColorCountCheck) == 1 && (s.Applicable(DDMID::ColorCountOn) & 0xFF) == 1 &&
                        o.color_mode == kColorAutomatic;
  if (o.color_count_check) {
    // One setting packs two values: the low byte is the limit, bits 8 to 11 the option. 0x0132
    // gives limit 50 and option 1. A failed read has all bits set, so its option is 15 and the job
    // is refused.
    const std::int32_t limit = s.Stored(DDMID::ColorCountLimit);
    o.color_count_limit = static_cast<std::int16_t>(limit & 0xFF);
    const std::int32_t option = (limit >> 8) & 0xF;
    if (option > 1) return -1;
    o.color_count_option = option;
  }
  return 0;
}

int LoadLayoutKind(JobOptions& o, const JobSettings& s, const ModelFeatureBits& f) {
  const std::int32_t layout = s.Stored(DDMID::PageLayout);
  if (layout != page_layout::kNup && layout != page_layout::kPoster && layout != page_layout::kBooklet) return -1;
  o.poster = layout == page_layout::kPoster;
  o.booklet = layout == page_layout::kBooklet;
  if (o.poster) {
    const std::int32_t tiles = Map(kPosterTiles, s.Stored(DDMID::PosterTiles));
    if (tiles < 0) return -1;
    o.poster_columns = o.poster_rows = static_cast<std::int16_t>(tiles);
    o.poster_cut_lines = s.Stored(DDMID::PosterCutLines) != 0;
  }
  if (o.booklet) {
    // Only the low byte holds the mode. Mode 1 takes the set size from BookletSetSize, mode 2 from
    // FoldSheets, and mode 0 reads none.
    const std::int32_t mode = s.Stored(DDMID::BookletMode) & 0xFF;
    if (mode > 2) return -1;
    o.booklet_mode = mode;
    if (mode == 1) o.booklet_set_size = static_cast<std::int16_t>(s.Stored(DDMID::BookletSetSize));
    if (mode == 2) o.booklet_set_size = static_cast<std::int16_t>(s.Stored(DDMID::FoldSheets));
    // Sub-booklets are counted in sets of this many sheets; a printer that
    // names no size (0) takes the whole booklet as one set.
    if (mode != 0 && o.booklet_set_size < 0) return -1;
  }
  o.booklet_separate_jobs =
      Feature(f, ModelFeature::kBookletSubsetJobs) && o.booklet_mode == 1 && s.Stored(DDMID::BookletSubsetJobs) == 1;
  return 0;
}

bool AnnotationItemOn(const JobSettings& s, unsigned i) { return s.Stored(vorl::annotation_item(i)) > 0; }

// Without a printable watermark the options stay as they were; otherwise exactly one of the two
// modes is set, chosen by the repeat setting.
void LoadWatermark(JobOptions& o, const JobSettings& s) {
  if (!PrintsWatermark(s.View())) return;
  if (s.Stored(DDMID::WatermarkRepeat) != 0) o.watermark_mode_a = 1;
  else o.watermark_mode_b = 1;
  o.watermark_option = s.Stored(DDMID::WatermarkFirstPageOnly);
  o.watermark_value = s.Stored(DDMID::WatermarkLightColor);
}

// The cover comes from one of two groups of settings. The CoverSheets group wins when the model
// has the feature and the group is switched on; in every other case CoverSheet decides, and there
// a value outside 0 to 2, or a failed read, fails the load.
int LoadCover(JobOptions& o, const JobSettings& s, const ModelFeatureBits& f) {
  const bool sheets = Feature(f, ModelFeature::kCoverSheets);
  if (sheets && s.Applicable(DDMID::CoverSheetsOn) == 1) {
    o.cover_mode = s.Applicable(DDMID::CoverSheetsPrinted) != 0 ? 1 : 2;
    o.cover_tray = static_cast<std::int16_t>(s.Applicable(DDMID::CoverSheetsTray));
  } else {
    const std::int32_t mode = s.Applicable(DDMID::CoverSheet);
    if (mode < 0 || mode > 2) return -1;
    o.cover_mode = mode;
    o.cover_tray = static_cast<std::int16_t>(s.Applicable(DDMID::CoverSheetTray));
  }
  if (sheets) {
    o.end_sheet = s.Applicable(DDMID::EndSheetOn) == 1;
    o.insert_sheets = s.Applicable(DDMID::InsertSheetsOn) == 1;
  }
  // These trays and pages are read whether or not the sheets are switched on, so a value here does
  // not mean that a sheet is wanted; end_sheet and insert_sheets tell that.
  o.end_sheet_tray = static_cast<std::int16_t>(s.Applicable(DDMID::EndSheetTray));
  o.insert_tray = static_cast<std::int16_t>(s.Applicable(DDMID::InsertSheetsTray));
  for (unsigned i = 0; i < kInsertedSheets; ++i)
    o.insert_pages[i] = static_cast<std::int16_t>(s.Applicable(vorl::insert_page(i)));
  return 0;
}

void LoadCopies(JobOptions& o, const JobSettings& s, const ModelFeatureBits& f) {
  o.copies = static_cast<std::int16_t>(s.Applicable(DDMID::Copies));
  o.collate = s.Applicable(DDMID::Collate) == 1;
  o.driver_copies = DriverMakesCollatedCopies(s.View(), f);
  o.reverse_order = s.Applicable(DDMID::ReverseOrder) == 1;
  // Either reason is enough by itself: one copy in reverse order sets this too.
  o.replay_needed = o.driver_copies || o.reverse_order;
}

}  // namespace

// Both the name and the text must be given; a watermark with only one of them is not printed.
bool PrintsWatermark(const SettingsView& settings) {
  const JobSettings s(settings);
  return s.TextGiven(DDMID::WatermarkName) && s.TextGiven(DDMID::WatermarkText);
}

bool PrintsAnnotation(const SettingsView& settings) {
  const JobSettings s(settings);
  for (unsigned i = 0; i < kAnnotationPlaces; ++i)
    if (AnnotationItemOn(s, i)) return true;
  return false;
}

// Brings any protocol number into the range that LoadJobOptions accepts, since that function
// refuses a number outside it instead of adjusting it.
std::uint32_t ClampJobProtocol(std::uint32_t read) { return std::clamp(read, kProtocolLow, kProtocolHigh); }

// 18432 units make 254 tenths, and the added 9216 is half the divisor, so lengths from zero up
// round to the nearest tenth: 100 units are 1.38 tenths, the sum gives 1.88 and the cast cuts it
// to 1. The product is formed in double because units * 254 can exceed 32 bits.
std::int16_t LengthToTenths(std::int32_t units) {
  // Held within the int16 range: a longer length does not fit the records.
  const double tenths = (static_cast<double>(units) * 254.0 + 9216.0) / 18432.0;
  return static_cast<std::int16_t>(std::clamp(tenths, -32768.0, 32767.0));
}

// Clears the hand-over values along with the rest, so a caller that still needs them must save
// them first, as ReloadJobOptions does.
int ClearJobOptions(JobOptions* options) {
  if (!options) return -1;
  *options = JobOptions{};
  return 0;
}

int ClearPageState(PageState* page) {
  if (!page) return -1;
  *page = PageState{};
  return 0;
}

// Expects cleared options: values of a feature that is off, such as the poster tiles or the
// watermark modes, are not written and would survive from an earlier load. On -1 the options may
// be partly filled and must not be used.
int LoadJobOptions(JobOptions* options, std::uint32_t protocol, const SettingsView& settings,
                   const ModelFeatureBits& features) {
  if (!options || protocol < kProtocolLow || protocol > kProtocolHigh) return -1;
  JobOptions& o = *options;
  const JobSettings s(settings);
  o.protocol_version = protocol;
  OSVERSIONINFOW version{};
  // GetVersionExW fails unless the size is set before the call; after a failure the version fields
  // are left alone and the load goes on.
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExW(&version)) {
    o.os_major_version = static_cast<std::uint16_t>(version.dwMajorVersion);
    o.os_minor_version = static_cast<std::uint16_t>(version.dwMinorVersion);
  }
  if (LoadColor(o, s) != 0) return -1;
  const std::int32_t sides = Map(kSides, s.Stored(DDMID::Duplex));
  if (sides < 0) return -1;
  o.sides = static_cast<std::int16_t>(sides);
  const std::int32_t pages = Map(kPagesPerSide, s.Stored(DDMID::PagesPerSheet));
  if (pages < 0) return -1;
  o.pages_per_side = static_cast<std::uint16_t>(pages);
  o.skip_blank_pages = s.Stored(DDMID::SkipBlankPages) != 0;
  if (LoadLayoutKind(o, s, features) != 0) return -1;
  LoadWatermark(o, s);
  o.custom_paper_check = s.Stored(DDMID::OutputPaper) == kOutputPaperAsDocument;
  o.tray_per_page = 1;
  o.routing_bit0 = s.Stored(DDMID::SideReportFirst) == 1;
  o.routing_bit1 = s.Stored(DDMID::SideReportSecond) == 1;
  o.job_copy_file = s.Stored(DDMID::JobCopyFile) == 1;
  o.reset_per_page = s.Stored(DDMID::ResetPerPage) == 1;
  if (LoadCover(o, s, features) != 0) return -1;
  for (unsigned i = 0; i < kAnnotationPlaces; ++i) {
    const bool on = AnnotationItemOn(s, i);
    // A place that is off holds -1, while annotation_on tells whether at least one is on.
    o.annotation_places[i] = on ? static_cast<std::int16_t>(s.Stored(vorl::annotation_place(i))) : -1;
    if (on) o.annotation_on = 1;
  }
  o.feed_check = 1;
  // The staple and punch positions of the device carry the paper's feed edge.
  o.feed_code_a = static_cast<std::int16_t>(s.Applicable(DDMID::StapleDevice));
  o.feed_code_b = static_cast<std::int16_t>(s.Applicable(DDMID::PunchDevice));
  o.full_page_area = s.Applicable(DDMID::FullPageArea) == 1;
  o.use_escape_margins = s.Applicable(DDMID::PaperMarginsInUse) == 1;
  LoadCopies(o, s, features);
  // A job with a copy file never informs of the orientation, so job_copy_file has to be read
  // before this line.
  o.inform_orientation = (s.Applicable(DDMID::InformOrientation) & 0xFF) == 1 && !o.job_copy_file;
  o.two_piece_trailer = Feature(features, ModelFeature::kJobAttributeMode);
  const std::int32_t job_type = s.Applicable(DDMID::JobType);
  // A job type outside 1 to 3, or an unreadable one, becomes 0 and does not fail the load.
  o.option334 = job_type >= 1 && job_type <= 3 ? job_type : 0;
  if (s.Applicable(DDMID::SecondSourceOn) != 0) o.option1313 = (s.Applicable(DDMID::SecondSourceMode) & 0xFF) ? 2 : 1;
  // Overrides the values set further up, so it must stay behind them and behind LoadLayoutKind,
  // which finds the booklet. A poster with one page a side keeps both values.
  if (o.pages_per_side > 1 || o.booklet) {
    o.custom_paper_check = 0;
    o.tray_per_page = 0;
  }
  return 0;
}

int ReloadJobOptions(JobOptions* options, std::uint32_t protocol, const SettingsView& settings,
                     const ModelFeatureBits& features) {
  if (!options) return -1;
  // The document name, the spooler handle, the warning answer and the
  // transfer lock came from the job start and the escapes, not from the
  // settings: a reload must not lose them.
  const JobHandOver kept = options->handover;
  ClearJobOptions(options);
  // Put back before the load, so the hand-over values survive even when the load fails.
  options->handover = kept;
  return LoadJobOptions(options, protocol, settings, features);
}

// Works from options that LoadJobOptions has already filled: the poster, the booklet and the pages
// per side come from there, not from the settings. Creep and booklet binding are written only for
// a booklet, so the page state should be cleared first.
int LoadPageLayout(PageState* page, const JobOptions& o, const SettingsView& settings) {
  if (!page) return -1;
  PageLayout& l = page->layout;
  const JobSettings s(settings);
  const bool poster_or_booklet = o.poster || o.booklet;
  const std::int32_t half_turn = s.Applicable(DDMID::HalfTurn) & 0xFF;
  if (half_turn > 3) return -1;
  l.half_turn = static_cast<std::uint8_t>(half_turn);
  // Mapped even for a poster or booklet, which then drops the result: an unlisted Duplex value
  // fails the layout in every case.
  const std::int32_t binding = Map(kBinding, s.Stored(DDMID::Duplex));
  if (binding < 0) return -1;
  l.binding = poster_or_booklet ? 0 : binding;
  const std::int32_t edge = Map(kShiftEdge, s.Stored(DDMID::FinishingPosition));
  if (edge < 0) return -1;
  l.shift_edge = poster_or_booklet ? 0 : edge;
  // Shifts count only with an edge to shift from; without one they are 0 whatever the settings
  // hold.
  l.front_shift = l.shift_edge ? static_cast<std::int16_t>(s.Stored(DDMID::FrontShift)) : 0;
  l.back_shift = l.shift_edge ? static_cast<std::int16_t>(s.Stored(DDMID::BackShift)) : 0;
  const std::int32_t edge_mode = s.Applicable(DDMID::EdgeMode) & 0xFF;
  // Mode 1 alone carries the two edge values; mode 2 is kept with both at 0, and anything else
  // becomes mode 0.
  page->edge_mode = edge_mode == 1 || edge_mode == 2 ? static_cast<std::uint32_t>(edge_mode) : 0;
  page->edge_value1 = page->edge_mode == 1 ? static_cast<std::int16_t>(s.Stored(DDMID::EdgeShift1)) : 0;
  page->edge_value2 = page->edge_mode == 1 ? static_cast<std::int16_t>(s.Stored(DDMID::EdgeShift2)) : 0;
  l.scaling_on = s.Stored(DDMID::ScalingOn) != 0;
  l.scale_percent = l.scaling_on ? static_cast<std::uint16_t>(s.Stored(DDMID::ScalePercent)) : 100;
  // This also catches a failed read, since -1 becomes 65535 in the unsigned field.
  if (l.scale_percent < 25 || l.scale_percent > 400) return -1;
  l.shift_by_shrinking = s.Stored(DDMID::ShiftByShrinking) != 0;
  const std::int32_t order = s.Stored(DDMID::NupOrder);
  if (order < 0 || order > 6) return -1;
  l.nup_order = static_cast<std::uint32_t>(order);
  l.pages_per_side = o.pages_per_side;
  std::int32_t orientation = s.Stored(DDMID::LayoutOrientation);
  // A layout orientation of 0 means none of its own, so the document's orientation is used. A
  // failed read is not 0 and is refused below.
  if (orientation == 0) orientation = s.Stored(DDMID::Orientation);
  if (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE) return -1;
  l.landscape = orientation == DMORIENT_LANDSCAPE;
  const std::int32_t page_order = s.Applicable(DDMID::PageOrder);
  l.page_order = page_order >= 1 && page_order <= 4 ? static_cast<std::uint32_t>(page_order) : 0;
  // Must come before the grid search: a booklet whose settings ask for 4 pages a side is laid out
  // here with one page in a 1 x 1 grid.
  if (poster_or_booklet) {
    l.nup_order = 0;
    l.pages_per_side = 1;
  }
  l.nup_columns = l.nup_rows = 1;
  for (const Grid& g : kGrids)
    if (g.pages == l.pages_per_side) {
      l.nup_columns = g.columns;
      l.nup_rows = g.rows;
    }
  l.odd_grid = OddGrid(l.pages_per_side);
  // Cells turn when exactly one of the two holds. Portrait with 2 pages turns them and landscape
  // with 2 does not; with 4 pages it is the other way round.
  l.cells_turned = l.landscape != l.odd_grid;
  if (l.pages_per_side != 1) {
    l.scaling_on = 0;
    l.scale_percent = 100;
  }
  // Scaling excludes shifting by shrinking. It is tested after the N-up step, which may have
  // switched scaling off, so an N-up side keeps its shrinking.
  if (l.scaling_on) l.shift_by_shrinking = 0;
  l.poster_columns = o.poster ? o.poster_columns : 1;
  l.poster_rows = o.poster ? o.poster_rows : 1;
  if (o.poster) l.page_order = 0;
  if (o.booklet) {
    l.creep_on = s.Stored(DDMID::BookletCreepOn) != 0;
    if (l.creep_on) {
      l.creep_by_shrinking = s.Stored(DDMID::BookletCreepByShrinking) != 0;
      l.creep_amount = static_cast<std::int16_t>(s.Stored(DDMID::BookletCreep));
    }
    const std::int32_t booklet_binding = Map(kBookletBinding, s.Stored(DDMID::BookletBinding));
    if (booklet_binding < 0) return -1;
    l.booklet_binding = static_cast<std::uint32_t>(booklet_binding);
  }
  return 0;
}

}  // namespace vorlgfx
