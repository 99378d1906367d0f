// The state of one document on a PDEV: whether it ended and whether its
// output goes straight to the spooler, its job information, and the host's
// output held until the job header is written.
#pragma once

#include "document/growable_buffer.h"
#include "pscommon/job/job_info.h"
#include "vplat/pshost/oem_ps.h"

namespace tamsrend {

// What a buffered document holds before it is flushed regardless.
inline constexpr DWORD kFlushAbove = 0x3FF000;

struct DocumentInfo {
  DocumentInfo() : job({}, pscommon::SystemNames::Skip) {}

  bool ended = false;
  bool direct = false;
  // The job must not print (a secure job the printer cannot keep secure):
  // its output is dropped and the job aborted.
  bool refused = false;
  // Why: the cause every later call of the refused document fails with.
  DWORD refusal = ERROR_SUCCESS;
  // The UI plug-in's job information came with the user's Yes to printing
  // a stored job that cannot be kept as a normal one.
  bool normal_allowed_by_user = false;
  // The plug-in's defaults: the spooler's values come at StartDoc.
  pscommon::JobInfo job;
  GrowableBuffer output{0x10000};
};

class PluginRenderingSystem;

// The StartDoc hook's work before the host's own StartDoc: the document
// state, the job information from the host and the spooler, and the
// rendering functions. False fails the hook.
bool StartDocument(PluginRenderingSystem& object, PDEVOBJ pdevobj, const WCHAR* document_name, DWORD job_id);
// The helper through the proxy, made once; false when the host has none or
// the proxy (with the printer's keyword prefix) cannot be made.
bool EnsureCoreInterface(PluginRenderingSystem& object);
// The first flush of a document: the job header, then the held output;
// from then on the output goes straight through. False when the held
// output could not be written whole: the document is then refused, as the
// job would go out with a hole.
[[nodiscard]] bool Flush(PluginRenderingSystem& object, PDEVOBJ pdevobj);
// After the host's EndDoc: a document that sent no page still holds its
// whole output, which goes out now as a job of its own, header first; an
// aborted one's is dropped. Nothing held is carried into the next document.
// False when what was held could not be written whole.
[[nodiscard]] bool EndDocument(PluginRenderingSystem& object, PDEVOBJ pdevobj, bool aborted);
// The host's output: held, or passed straight to the spooler.
HRESULT WriteDocumentOutput(PluginRenderingSystem& object, PDEVOBJ pdevobj, PVOID buffer, DWORD size,
                            PDWORD written);

}  // namespace tamsrend
