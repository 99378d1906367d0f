// The steps of the document events: the job DEVMODE of CREATEDCPRE and
// RESETDCPRE, the start of a document, the shared-printer warning and the
// page set-up of each page.
//
// Results follow the document events: 1 success, -1 failure.
#pragma once

#include <array>
#include <cstdint>

#include "pclshared/private_escapes.h"
#include "vplat/windows.h"

struct ModelContext;

namespace vorlui {

// The private escapes' vocabulary, shared with vorlgfx.
namespace escape = vorl::escape;

// The job DEVMODE for a DC: the printer's current DEVMODE converted to the
// driver's, its upgraded private record, and the application's DEVMODE (may
// be null) merged in; then BuildJobDevmode. -1 when the model database or a
// step fails, else 1 (with *out possibly left untouched).
[[nodiscard]] int CreateJobDevmode(HANDLE printer, const DEVMODEW* application, DEVMODEW** out);

// Hands the 1532-byte DEVMODE to GDI in a new GlobalAlloc block (freed at
// CREATEDCPOST or RESETDCPOST): a plain copy when PaperMarginsInUse is 0; with
// PaperMarginsInUse set, the DEVMODE with dmDriverExtra raised by 10 and the page
// set-up (form index and margins) as its tail. When PaperMarginsInUse cannot be
// read or the paper has no model paper id, *out stays untouched (GDI keeps
// the application's DEVMODE). 1, or -1 when memory is short.
// `model` is the printer's open model database.
[[nodiscard]] int BuildJobDevmode(ModelContext* model, HANDLE printer, const std::uint8_t* devmode, DEVMODEW** out);

// The page set-up bytes of a paper: the u16 form index or paper id, then the
// four margins of GetJobPaperMargins.
using PageSetupBytes = std::array<std::uint8_t, escape::kPageSetupBytes>;
[[nodiscard]] PageSetupBytes MakePageSetup(std::uint16_t paper, const std::uint16_t (&margins)[4]);

// The paper's margins (left, right, top, bottom in tenths of a millimetre):
// the user's "Paper Margin" value when `use_user_store` is set and it exists,
// else the printer's margin array, else 46 on each edge. 0, or -1 when
// `model`, the printer's open model database, is null.
[[nodiscard]] int GetJobPaperMargins(ModelContext* model, HANDLE printer, std::uint16_t paper,
                                     std::uint32_t use_user_store, std::uint16_t (&margins)[4]);

// DOCUMENTEVENT_STARTDOC: resets and activates the record, marks the job and
// reads the graphics DLL's settings, names and identification, restores the
// settings extension, asks for credentials when the settings say so, and
// writes the settings back. `docinfo` points to the DOCINFOW pointer (may be
// null).
[[nodiscard]] int StartJobDocument(HANDLE printer, HDC dc, const DOCINFOW* const* docinfo);

// DOCUMENTEVENT_STARTDOCPOST before the transfer: asks the graphics DLL
// whether the shared-printer warning may apply and shows it for a shared
// network printer when JobCopyFile is 1. 1 to go on, -1 to fail the job
// (also for a record that has not started a document).
[[nodiscard]] int CheckSharedPrinterWarning(HANDLE printer, HDC dc);

// DOCUMENTEVENT_STARTPAGE: the page set-up of the job's paper with 0x5010,
// read in the job's model database (opened for the page when the record has
// none).
[[nodiscard]] int SendPageSetup(HANDLE printer, HDC dc);

// DOCUMENTEVENT_ENDDOC, after the last overlays: closes the job's model
// database.
void EndJobDocument(HANDLE printer);

}  // namespace vorlui
