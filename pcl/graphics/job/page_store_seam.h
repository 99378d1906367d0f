// Where the page store joins the sequencer. Recorded pages (for copies the
// driver replays, reverse order, posters, booklets and sides whose colour is
// only known at their end) are not built yet: no side is recorded, every side
// goes straight to the output channel, a side of the automatic colour mode
// is printed as a colour side, and the copies of a job are the printer's,
// from the copy count of its PJL job header.
#pragma once

#include <cstdint>

#include "job_options.h"

namespace vorlgfx {

struct PrinterPdev;

// The kind a sheet side is recorded as: a poster page, a booklet page, a
// colour-held page (replayed or not) or a replay page; 0 for a side written
// straight out.
std::uint32_t SideRecordKind(const JobOptions& options);

// Opens the recording of a side of `kind`: 1 when it is recorded, 0 when it
// goes straight out, -1 on failure.
int OpenStoredSide(PrinterPdev& pdev, std::uint32_t kind);

}  // namespace vorlgfx
