// Direct fax jobs. A printer whose model data marks it as a direct-fax
// device sends a document as a fax: the destinations go into the PJL job
// header, a cover page (a cover file of the driver's directory or the
// document's name, and the cover block of the recipient) goes in front of
// the document, and when the settings ask for it the job is split into one
// spool job per recipient, each with its own header, cover page and copy of
// the document. The destination list comes from private escape 0x5024: the
// user interface hands over the list the printer keeps, and an application
// that sends faxes may hand over its own after it.
//
// The document of a job split per recipient is recorded into the page store
// and replayed into each recipient's job. Fax numbers and the secret parts
// of the destinations are never traced.
#pragma once

#include <cstdint>
#include <memory>

#include "drivershared/handles.h"
#include "fax/fax_cover.h"
#include "job/job_options.h"
#include "pclcommon/fax/fax_send_list.h"
#include "pclcommon/jobheader/pjl_header.h"

namespace vorlgfx {

struct PrinterPdev;

// Cover kinds.
inline constexpr int kCoverNone = 0;
inline constexpr int kCoverFile = 1;
inline constexpr int kCoverDocumentName = 2;

// The fax job state of a PDEV, loaded from the settings whenever the
// destination list is set.
struct FaxJobState {
  bool cover_only = false;  // only the cover page goes out
  bool cover_sheet = false;
  int cover_kind = kCoverNone;
  std::uint16_t recipient_count = 0;
  bool per_recipient_jobs = false;
  PageRecord paper{};           // the cover's paper in per-recipient jobs
  std::int16_t paper_code = 0;  // and its media size code
  GlobalPtr<void> list;  // the FaxSendList
  DWORD list_bytes = 0;
};

// Fills the state from the settings (read as they apply).
void LoadFaxJobSettings(PrinterPdev& pdev);
// Escape 0x5024 with data: for a fax device the state is loaded and the
// list replaced by the one in the data; -1 when no list results. 0 for a
// printer that is no fax device (it keeps no list).
[[nodiscard]] int SetFaxRecipients(PrinterPdev& pdev, DWORD length, const void* data);
// Frees the list; the state that came with it goes with it.
void FreeFaxList(PrinterPdev& pdev);
// The destination `index` as its cover shows it: 0, or -1 when the list or
// the entry cannot be read.
[[nodiscard]] int GetRecipient(PrinterPdev& pdev, std::uint16_t index, FaxRecipient& out);
// The destinations the job header of copy or recipient `index` names: false
// for a header without them (no fax device, cover-only mode, no list).
[[nodiscard]] bool FaxHeaderDestinations(PrinterPdev& pdev, unsigned index, PjlFaxDestinations& out);
// How many destinations one header names: 1 for per-recipient jobs, the
// recipient count for other fax jobs, 0 for a printer.
[[nodiscard]] std::uint16_t FaxHeaderSetCount(const PrinterPdev& pdev);

// When the job output opens: the fax state from the settings, and -1 with
// the user told why (ERROR_INVALID_DATA) when the job counts destinations
// its list does not hold, or came without a list; for per-recipient jobs
// the cover paper, and the document's sides recorded for their replay
// (nothing is written); else the job header and, with a cover sheet, the
// cover page of recipient 0 (in cover-only mode the document that follows
// goes nowhere). Not for a printer.
[[nodiscard]] int OpenFaxJobOutput(PrinterPdev& pdev);
// Only the cover page goes out: no logical page of the document starts.
[[nodiscard]] bool IsFaxCoverOnly(const PrinterPdev& pdev);
// The job is split per recipient.
[[nodiscard]] bool HasFaxRecipientJobs(const PrinterPdev& pdev);
// The job end of a job split per recipient: each recipient's spool job
// (GDI's own for the first, new ones for the others) with its header, cover
// page, the replay of the recorded document and the job end. 0, or -1 when
// any step of any recipient failed. The channel is on GDI's spool job
// afterwards.
[[nodiscard]] int RunPerRecipientJobs(PrinterPdev& pdev);
// One cover page for `recipient`: 0, or -1 (the caller fails the job).
[[nodiscard]] int WriteFaxCoverPage(PrinterPdev& pdev, const FaxRecipient& recipient);
// The fax file named by ExportPath at a fax job's end: deleted when it is
// one of the driver's own temporary files, left alone otherwise. -1 when an
// own file cannot be deleted.
[[nodiscard]] int DeleteFaxFile(PrinterPdev& pdev);
// DrvResetPDEV: the fax settings of the running job stay those it started
// with.
void CopyFaxSettings(PrinterPdev& fresh, PrinterPdev& old);

}  // namespace vorlgfx
