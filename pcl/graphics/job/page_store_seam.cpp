// The sequencer's side of the page store.
#include "page_store_seam.h"

#include "job_state.h"

namespace vorlgfx {

std::uint32_t SideRecordKind(const JobOptions& o) {
  if (o.poster) return kStoredPoster;
  if (o.booklet) return kStoredBooklet;
  if (o.color_mode == kColorAutomatic) return o.replay_needed ? kStoredColorHeldReplay : kStoredColorHeld;
  return o.replay_needed ? kStoredReplay : 0;
}

int OpenStoredSide(PrinterPdev&, std::uint32_t) { return 0; }

}  // namespace vorlgfx
