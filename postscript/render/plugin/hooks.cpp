// The DDI hooks and the private escapes.
#include "plugin/hooks.h"

#include <array>
#include <cstring>

#include "plugin/oem_pdev.h"
#include "plugin/rendering_system.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "vplat/bytes.h"
#include "vplat/gdi/print.h"

namespace tamsrend {
namespace {

using SendPageFn = BOOL(APIENTRY*)(SURFOBJ*);
using EscapeFn = ULONG(APIENTRY*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
using StartDocFn = BOOL(APIENTRY*)(SURFOBJ*, LPWSTR, DWORD);
using EndDocFn = BOOL(APIENTRY*)(SURFOBJ*, FLONG);

PDEVOBJ PdevOf(SURFOBJ* pso) { return pso ? reinterpret_cast<PDEVOBJ>(pso->dhpdev) : nullptr; }

template <typename Fn>
Fn Host(const OemPdev* pdev, HookSlot slot) {
  return pdev ? reinterpret_cast<Fn>(pdev->host[slot]) : nullptr;
}

// The UI plug-in's job information. The escape is open to any
// application: the block is outside data, read within cjIn bytes. Only the
// tag the UI plug-in sends after the user's Yes lets a stored job that
// cannot be kept print as a normal one. Always answered 1, so that the host
// never sees it.
ULONG JobInformation(SURFOBJ* pso, ULONG, ULONG cjIn, PVOID pvIn, ULONG, PVOID) {
  const OemPdev* pdev = OemPdevOf(PdevOf(pso));
  const vbytes::ByteReader block(pvIn, pvIn ? cjIn : 0);
  DWORD tag = 0;
  if (pdev && pdev->document && block.peek_at(0, tag) &&
      (tag == kJobInfoEscapeTag || tag == kJobInfoNormalAllowedTag) &&
      pdev->document->job.Unpack(block.data().subspan(sizeof tag)))
    pdev->document->normal_allowed_by_user = tag == kJobInfoNormalAllowedTag;
  return 1;
}

struct PrivateEscape {
  ULONG code;
  ULONG (*handler)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
};
constexpr std::array<PrivateEscape, 2> kPrivateEscapes = {{
    {kJobInfoEscape, JobInformation},
    {0, nullptr},
}};

BOOL APIENTRY HookSendPage(SURFOBJ* pso) {
  const PDEVOBJ pdevobj = PdevOf(pso);
  OemPdev* pdev = OemPdevOf(pdevobj);
  if (!pdev) return FALSE;
  const pscommon::PrinterDataStore store(pdevobj->hPrinter);
  // A page whose document could not be written whole is not sent.
  if (!store.IsPSFeatureDisabled(0) && pdev->document && pdev->owner && !Flush(*pdev->owner, pdevobj)) return FALSE;
  const auto host = Host<SendPageFn>(pdev, kHookSendPage);
  return host ? host(pso) : FALSE;
}

ULONG APIENTRY HookEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  const OemPdev* pdev = OemPdevOf(PdevOf(pso));
  if (!pdev) return 0;
  const auto host = Host<EscapeFn>(pdev, kHookEscape);
  if (iEsc == QUERYESCSUPPORT) {
    const vbytes::ByteReader asked(pvIn, pvIn ? cjIn : 0);
    DWORD code = 0;
    if (!pvIn) return 0;
    if (asked.peek_at(0, code))
      for (const PrivateEscape& row : kPrivateEscapes)
        if (row.code != 0 && row.code == code) return 1;
    return host ? host(pso, iEsc, cjIn, pvIn, cjOut, pvOut) : 0;
  }
  for (const PrivateEscape& row : kPrivateEscapes) {
    if (row.code == 0) break;
    if (row.code != iEsc) continue;
    if (const ULONG answer = row.handler(pso, iEsc, cjIn, pvIn, cjOut, pvOut)) return answer;
  }
  return host ? host(pso, iEsc, cjIn, pvIn, cjOut, pvOut) : 0;
}

BOOL APIENTRY HookStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  const PDEVOBJ pdevobj = PdevOf(pso);
  OemPdev* pdev = OemPdevOf(pdevobj);
  if (!pdev || !pdev->owner) return FALSE;
  pdev->owner->SetCurrentPdev(pdevobj);
  const auto host = Host<StartDocFn>(pdev, kHookStartDoc);
  if (!host || !EnsureCoreInterface(*pdev->owner) || !StartDocument(*pdev->owner, pdevobj, pwszDocName, dwJobId))
    return FALSE;
  return host(pso, pwszDocName, dwJobId);
}

BOOL APIENTRY HookEndDoc(SURFOBJ* pso, FLONG fl) {
  const PDEVOBJ pdevobj = PdevOf(pso);
  OemPdev* pdev = OemPdevOf(pdevobj);
  if (!pdev) return FALSE;
  if (pdev->owner) pdev->owner->SetCurrentPdev(pdevobj);
  const bool ended = !pdev->container || SUCCEEDED(pdev->container->Dispatch(RF_ENDDOC, nullptr, nullptr));
  if (ended && pdev->container && pdev->document) pdev->document->ended = true;
  // The host ends its document in every case; a document whose functions
  // could not end it is not whole.
  const auto host = Host<EndDocFn>(pdev, kHookEndDoc);
  const BOOL done = host ? host(pso, fl) : FALSE;
  // The host's EndDoc wrote the document's end into what is held.
  const bool flushed = !pdev->owner || EndDocument(*pdev->owner, pdevobj, (fl & ED_ABORTDOC) != 0);
  // A refused document ends as it was refused, for the same cause.
  if (pdev->document && pdev->document->refused && (fl & ED_ABORTDOC) == 0) {
    SetLastError(pdev->document->refusal);
    return FALSE;
  }
  return ended && flushed ? done : FALSE;
}

DRVFN g_hooks[kHookCount] = {
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(HookSendPage)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(HookEscape)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(HookStartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(HookEndDoc)},
};

}  // namespace

std::span<DRVFN> HookTable() { return g_hooks; }

}  // namespace tamsrend
