// The options of a print job and the geometry of its pages. JobOptions are
// read from the job's settings (the SettingsBlock, the printer's record and
// the model's feature bits) at DrvStartDoc and again when the job output
// opens, since vorlui's escapes replace the settings in between; PageState
// holds the logical page, the output paper and the layout of the job. All
// lengths are in tenths of a millimetre.
#pragma once

#include <cstdint>

#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/settings_view.h"
#include "util/page_record.h"
#include "vplat/windows.h"

namespace vorlgfx {

struct PrinterPdev;

inline constexpr std::size_t kJobNameChars = 260;
inline constexpr std::size_t kAnnotationPlaces = 6;
inline constexpr std::size_t kInsertedSheets = 20;

// The range a job protocol word is clamped to.
inline constexpr std::uint32_t kProtocolLow = 0x02000000;
inline constexpr std::uint32_t kProtocolHigh = 0x02010000;
// The protocol word from ProtocolVersion as read (a failed read counts as
// above the range).
[[nodiscard]] std::uint32_t ClampJobProtocol(std::uint32_t read);

// What the job start and the escapes put into the job options: a reload of
// the options from the settings keeps it.
struct JobHandOver {
  WCHAR document_name[kJobNameChars + 1];
  WCHAR output_name[kJobNameChars + 1];
  HANDLE spooler_handle;
  std::uint32_t copy_file_warned;  // escape 0x502B: the job copy file is not written
  bool transfer_lock;              // escapes 0x5021 0 ... 1
  std::uint8_t escape_5030[8];     // kept, read by nobody
};

// Colour modes of a job.
inline constexpr std::int32_t kColorAutomatic = 0;
inline constexpr std::int32_t kColorMonochrome = 1;
inline constexpr std::int32_t kColorColor = 2;

struct JobOptions {
  std::uint32_t protocol_version;
  std::uint16_t os_major_version;
  std::uint16_t os_minor_version;
  std::int32_t color_mode;
  std::uint32_t auto_color_switch;
  std::int32_t color_count_check;
  std::int16_t color_count_limit;
  std::int32_t color_count_option;
  std::int16_t sides;
  std::uint16_t pages_per_side;
  std::int32_t skip_blank_pages;
  std::int32_t poster;
  std::int16_t poster_columns;
  std::int16_t poster_rows;
  std::int32_t poster_cut_lines;
  std::int32_t booklet;
  std::int32_t booklet_mode;
  std::int16_t booklet_set_size;
  std::int32_t booklet_back_turned;
  std::int32_t cover_one_sided;
  std::int32_t booklet_separate_jobs;
  std::int32_t watermark_mode_a;
  std::int32_t watermark_mode_b;
  std::int32_t watermark_option;
  std::int32_t watermark_value;
  std::int32_t custom_paper_check;
  std::int32_t tray_per_page;
  std::int32_t routing_bit0;
  std::int32_t routing_bit1;
  std::int32_t job_copy_file;
  std::uint32_t reset_per_page;
  std::int32_t cover_mode;
  std::int32_t annotation_on;
  std::int16_t annotation_places[kAnnotationPlaces];
  std::uint32_t feed_check;
  std::int16_t feed_code_a;
  std::int16_t feed_code_b;
  std::uint32_t full_page_area;
  std::uint32_t use_escape_margins;
  std::int16_t copies;
  std::uint32_t replay_needed;
  std::int32_t driver_copies;
  std::int32_t reverse_order;
  std::int16_t cover_tray;
  std::int16_t first_tray;
  std::int32_t inform_orientation;
  std::uint32_t two_piece_trailer;
  std::uint32_t collate;
  std::int32_t option334;
  std::int32_t option1313;
  std::uint32_t end_sheet;
  std::uint32_t insert_sheets;
  std::int16_t end_sheet_tray;
  std::int16_t insert_tray;
  std::int16_t insert_pages[kInsertedSheets];
  JobHandOver handover;
};

// The job values that applications set through the vendor escapes, with
// vorlui's job-mode state (escapes 0x5028 and 0x5029).
struct EscapeOverrides {
  std::uint32_t vendor_escapes_enabled;
  std::uint32_t page_mode_on;
  std::uint16_t page_mode;  // the colour state of every side while page_mode_on
  std::uint32_t protocol_version;
  std::uint32_t duplex_unit;
  std::uint32_t color_device;
  // The JPEG image an application sends in parts (escape 4210).
  std::uint16_t transfer_counter;  // the id given last
  std::uint16_t transfer_id;       // 0: no transfer open
  std::uint32_t transfer_total;
  std::uint32_t transfer_received;
  std::int16_t transfer_rotation;  // the open image's, turned back at its end
  bool image_open;                 // its BeginImage and ReadImage are out, EndImage is not
  // Job values of escape 4212 (kOverriddenSettings order), -1 for none; the
  // settings' own values while the overrides are in force.
  std::int16_t overrides[6] = {-1, -1, -1, -1, -1, -1};
  std::uint32_t saved;
  std::uint16_t saved_values[7];
};

struct PageLayout {
  std::uint8_t half_turn;
  std::int32_t binding;
  std::int32_t shift_edge;
  std::int16_t front_shift;
  std::int16_t back_shift;
  std::uint32_t scaling_on;
  std::uint16_t scale_percent;
  std::uint32_t shift_by_shrinking;
  std::int16_t tray;
  std::uint32_t nup_order;
  std::uint16_t pages_per_side;
  std::uint32_t odd_grid;
  std::int16_t nup_columns;
  std::int16_t nup_rows;
  std::uint32_t landscape;
  std::uint32_t cells_turned;
  std::uint16_t resolution_x;
  std::uint16_t resolution_y;
  // booklet and poster
  std::uint32_t creep_on;
  std::uint32_t creep_by_shrinking;
  std::int16_t creep_amount;
  std::uint32_t booklet_binding;
  std::int16_t poster_columns;
  std::int16_t poster_rows;
  std::uint32_t page_order;
};

// The page set-up record of escape 0x5010.
struct EscapePageRecord {
  std::int16_t left, right, top, bottom;
  std::int16_t paper_id;
};

struct PageState {
  LogicalPageRecord logical;
  PageRecord output;
  PageLayout layout;
  EscapePageRecord escape_page;
  std::uint32_t edge_mode;
  std::int16_t edge_value1;
  std::int16_t edge_value2;
};

// A length of 1/18432 inch in tenths of a millimetre: (v * 254 + 9216) / 18432
// in floating point, truncated and held within the int16 range.
[[nodiscard]] std::int16_t LengthToTenths(std::int32_t units);

int ClearJobOptions(JobOptions* options);
int ClearPageState(PageState* page);
// Reads the options (the hand-over part is left as it is): 0, or -1 for a
// protocol word outside the job range or an invalid setting value (the
// fields read before it stay).
[[nodiscard]] int LoadJobOptions(JobOptions* options, std::uint32_t protocol, const SettingsView& settings,
                                 const ModelFeatureBits& features);
// Whether the settings print a watermark (its name and its text given) and
// an annotation (one of its items on), as LoadJobOptions reads them.
[[nodiscard]] bool PrintsWatermark(const SettingsView& settings);
[[nodiscard]] bool PrintsAnnotation(const SettingsView& settings);
// LoadJobOptions on zeroed options that keep their hand-over part.
[[nodiscard]] int ReloadJobOptions(JobOptions* options, std::uint32_t protocol, const SettingsView& settings,
                                   const ModelFeatureBits& features);
// The layout part of the page state with its edge mode (the resolutions
// excepted): 0, or -1 for an invalid value.
[[nodiscard]] int LoadPageLayout(PageState* page, const JobOptions& options, const SettingsView& settings);

// The logical page record from the PDEV's logical paper: 0, or -1 when
// dmOrientation is neither portrait nor landscape.
[[nodiscard]] int ComputeLogicalPageSetup(PrinterPdev& pdev, PageState& page, std::int32_t* landscape,
                                          std::int32_t* custom_paper);
// The output paper record from the PDEV's output paper.
[[nodiscard]] int ComputeOutputPaper(PrinterPdev& pdev, PageRecord& out);
// Whether the job's sheets are the document's own paper (output paper "as
// document", no booklet), so that a reset's paper and orientation reach the
// sheets that follow it.
[[nodiscard]] bool SheetFollowsDocument(PrinterPdev& pdev);
// The tray of the next sheet side (7 when none can be chosen).
[[nodiscard]] int SelectInputTray(PrinterPdev& pdev, std::int16_t* tray);

// The colour state of the open side (0 unknown, 1 monochrome, 2 colour).
[[nodiscard]] int SetColorState(PrinterPdev* pdev, std::int32_t state);
int IsColorStateDecided(const PrinterPdev* pdev);
[[nodiscard]] int GetColorDetectMode(const PrinterPdev* pdev);
int MarkSideColor(PrinterPdev* pdev);

// 1 when the page image lies turned against the paper's feed direction, else
// 0; -1 when the model cannot be read to tell.
[[nodiscard]] int ComputeFeedTurned(PrinterPdev& pdev);

}  // namespace vorlgfx
