// The sequencer's use of the page store: recording sheet sides (their
// BeginPage, EndPage, side end and page transforms as entries), replaying a
// stored page with its colour decided and its transforms placed, and the
// replays of copies, reverse order, posters and booklets. All functions
// answer 0 or -1 unless said; a job whose recording fails is aborted by the
// sequencer, and its store goes with it.
#pragma once

#include <cstdint>

#include "job/page_geometry.h"
#include "output/page_store.h"

namespace vorlgfx {

struct PrinterPdev;
struct SidePageStart;

// Replay flags: BeginPage from the page-start entry, EndPage from the
// page-end entry, page transforms multiplied by the placement.
inline constexpr unsigned kReplayBeginPage = 0x01;
inline constexpr unsigned kReplayEndPage = 0x02;
inline constexpr unsigned kReplayPlaced = 0x08;
// A partner page index that names no page.
inline constexpr std::uint16_t kNoPartner = 0xFF9C;
inline constexpr int kNoMediaOverride = -1;

// The kind a sheet side is recorded as (a poster, booklet, colour-held or
// replay page); 0 for a side written straight out.
[[nodiscard]] std::uint32_t SideRecordKind(const JobOptions& options);
// Opens the recording of a side of `kind`, starting the recording when the
// kind needs it: 1 recorded, -1 on failure.
[[nodiscard]] int OpenStoredSide(PrinterPdev& pdev, std::uint32_t kind);
// Opens a stored page of `kind` while the recording is on (a skipped back
// face): -1 when it is off.
[[nodiscard]] int OpenStoredPage(PrinterPdev& pdev, std::uint32_t kind);
// Ends the open stored page with the colour of its side.
[[nodiscard]] int EndStoredPage(PrinterPdev& pdev);
// Stops the recording and deletes the store with its file; nothing to do
// without one. 0: a file that stays is left to the next job's sweep.
[[nodiscard]] int StopRecording(PrinterPdev& pdev);

// The entries the sequencer records in place of what it would write.
[[nodiscard]] int RecordPageStart(PrinterPdev& pdev, const SidePageStart& start, const PageRecord& paper);
int RecordPageEnd(PrinterPdev& pdev);
[[nodiscard]] int RecordSideEnd(PrinterPdev& pdev);
int RecordTransform(PrinterPdev& pdev, const Transform2D& t);

// Writes stored page `index` again: its raw bytes in chunks of 1024, its
// entries acted on by `flags` (BeginPage with `color_code` and the media
// source `media_override` unless it is -1, EndPage, transforms times
// `placement`).
[[nodiscard]] int ReplayStoredPage(PrinterPdev& pdev, std::uint16_t index, unsigned flags, unsigned color_code,
                                   const Transform2D& placement, int media_override);
// The colour a replayed side goes out with: its BeginPage colour code, and
// the side's colour state and colour count after it.
struct ReplayColor {
  std::uint8_t code;
  std::int32_t state;
  std::int16_t count;
};
// From the stored page and its partner (null when absent) under a fixed
// colour mode or not; -1 for a stored state that is no colour state.
[[nodiscard]] int MergeReplayColor(const StoredPageEntry* page, const StoredPageEntry* partner, bool fixed,
                                   ReplayColor& out);
// ReplayStoredPage with the colour of the page and its partner (the other
// half of a booklet side, or kNoPartner) merged into its colour code; 0
// without a recording.
[[nodiscard]] int ReplayPage(PrinterPdev& pdev, std::uint16_t index, unsigned flags, const Transform2D& placement,
                             std::uint16_t partner, std::int32_t color_mode, int media_override);
// Before drawing: a colour-held side whose colour is known goes out now,
// and the rest of it straight after.
[[nodiscard]] int FlushDecidedColorPage(PrinterPdev& pdev);
// The side end of a recorded side: the stored page ended, and replayed at
// once where its layout says so.
[[nodiscard]] int EndRecordedSide(PrinterPdev& pdev);

// The replays of the job end and of each poster or booklet side.
[[nodiscard]] int ReplayCopies(PrinterPdev& pdev);
int ReplayAllPages(PrinterPdev& pdev);
[[nodiscard]] int ReplayPosterTiles(PrinterPdev& pdev, std::uint16_t index);
// The booklet sheets of the stored pages; `sheet_follows` when the job goes
// on with another sheet after them (another copy, a blank sheet).
int EmitBookletSheets(PrinterPdev& pdev, bool sheet_follows);
// The sides of the sub-booklet of stored pages first to last. Its empty
// back side is written when a sheet follows, so the next one starts on a
// sheet of its own; at the job's end it is left out.
[[nodiscard]] int EmitBookletSides(PrinterPdev& pdev, int first, int last, bool sheet_follows);
int EmitPosterPage(PrinterPdev& pdev);
[[nodiscard]] int EmitSubBookletIfComplete(PrinterPdev& pdev);

}  // namespace vorlgfx
