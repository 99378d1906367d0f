// The entry points of the host's graphics DLL: the driver, its PDEVs and
// surfaces, documents and pages, escapes, and the drawing calls; each call
// the rendering plug-in hooks goes to its hook, which may call on to the
// host's own function (the table handed to the plug-in's EnablePDEV).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pshost/core/bpd.h"
#include "pshost/core/entry.h"
#include "pshost/render/ps_document.h"
#include "pshost/render/ps_draw.h"
#include "pshost/render/ps_paint.h"
#include "pshost/render/ps_text.h"
#include "vplat/ddi.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace vplat::pshost {
namespace {

constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                                HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;

// ---------------------------------------------------------------- the host's own document calls

// A document call's answer: false once the document's output failed, so
// that the job is not taken for printed.
BOOL ended_whole(const Pdev& p) {
  if (!p.output_failed) return TRUE;
  SetLastError(p.output_error);
  return FALSE;
}

BOOL APIENTRY host_StartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  Pdev* p = pdev_of(pso);
  if (!p) return FALSE;
  // A document handed over by a reset goes on as it is.
  if (p->in_doc) return TRUE;
  p->in_doc = true;
  p->output_failed = false;
  p->document = std::u16string(wview(pwszDocName));
  p->job = dwJobId;
  return TRUE;
}

BOOL APIENTRY host_StartPage(SURFOBJ* pso) {
  Pdev* p = pdev_of(pso);
  if (!p || !p->in_doc) return FALSE;
  begin_page(*p);
  return ended_whole(*p);
}

BOOL APIENTRY host_SendPage(SURFOBJ* pso) {
  Pdev* p = pdev_of(pso);
  if (!p || !p->in_doc) return FALSE;
  end_page(*p);
  return ended_whole(*p);
}

BOOL APIENTRY host_EndDoc(SURFOBJ* pso, FLONG fl) {
  Pdev* p = pdev_of(pso);
  if (!p || !p->in_doc) return FALSE;
  // An aborted document ends where it is; the spooler drops the job.
  const bool aborted = (fl & ED_ABORTDOC) != 0;
  if (aborted) p->flush();
  else if (!end_document(*p)) p->fail_output(GetLastError());
  p->in_doc = false;
  p->header_written = false;
  p->sheet = SheetState{};
  if (p->fonts) p->fonts->new_document();
  return aborted ? TRUE : ended_whole(*p);
}

ULONG APIENTRY host_Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG, PVOID) {
  if (!pdev_of(pso)) return 0;
  if (iEsc == QUERYESCSUPPORT) {
    DWORD asked = 0;
    if (!pvIn || cjIn < sizeof(WORD)) return 0;
    std::memcpy(&asked, pvIn, std::min<ULONG>(cjIn, sizeof asked));
    if (cjIn < sizeof asked) asked &= 0xFFFF;
    return asked == QUERYESCSUPPORT ? 1 : 0;
  }
  return 0;
}

// The host's own functions, as the plug-in's EnablePDEV gets them.
DRVFN g_host_functions[] = {
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(host_StartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(host_EndDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(host_StartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(host_SendPage)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(host_Escape)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(host_StrokePath)},
    {INDEX_DrvFillPath, reinterpret_cast<PFN>(host_FillPath)},
    {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(host_StrokeAndFillPath)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(host_BitBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(host_CopyBits)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(host_StretchBlt)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(host_TextOut)},
};
DRVENABLEDATA g_host_ded = {DDI_DRIVER_VERSION_NT5_01, sizeof g_host_functions / sizeof g_host_functions[0],
                            g_host_functions};

// The plug-in's hook of a call, when it has one.
template <typename F>
F hook_of(SURFOBJ* pso, ULONG index) {
  Pdev* p = pdev_of(pso);
  return p && p->plugin ? reinterpret_cast<F>(p->plugin->hook(index)) : nullptr;
}

// The page's geometry from the settings: the paper, its imageable area and
// the orientation, in device pixels at the job's resolution.
void set_geometry(Pdev& p) {
  const DEVMODEW& dm = p.settings->public_part();
  p.dpi = dm.dmPrintQuality > 0 ? dm.dmPrintQuality : p.settings->features().resolution();
  std::tie(p.paper_w, p.paper_h) = p.settings->paper_points();
  p.imageable = p.settings->imageable_points();
  const std::string orientation = p.settings->option("%Orientation");
  p.rotation = orientation == "Landscape" ? 90 : orientation == "RotatedLandscape" ? 270 : 0;
  const double s = 72.0 / p.dpi;
  const LONG w = static_cast<LONG>(std::floor((p.imageable[2] - p.imageable[0]) / s));
  const LONG h = static_cast<LONG>(std::floor((p.imageable[3] - p.imageable[1]) / s));
  p.size = p.rotation ? SIZEL{h, w} : SIZEL{w, h};
}

void fill_device_info(const Pdev& p, ULONG cjCaps, ULONG* caps, ULONG cjDevInfo, DEVINFO* pdi) {
  const double s = 72.0 / p.dpi;
  const auto& a = p.imageable;
  // The job's scale (dmScale, per cent): the application is shown a page
  // as much larger as the drawing is to print smaller, in inches (logical
  // pixels) and millimetres, over the same device pixels. What it draws by
  // either is scaled about the imageable area's corner, the page's origin,
  // in its cell of an N-up sheet or a booklet as on a page of its own.
  const double scale = p.settings->scale_percent() / 100.0;
  GDIINFO gi{};
  gi.ulVersion = 0x500;
  gi.ulTechnology = 2;  // a raster printer to the engine
  gi.ulHorzSize = static_cast<ULONG>(p.size.cx * 25.4 / p.dpi / scale);
  gi.ulVertSize = static_cast<ULONG>(p.size.cy * 25.4 / p.dpi / scale);
  gi.ulHorzRes = static_cast<ULONG>(p.size.cx);
  gi.ulVertRes = static_cast<ULONG>(p.size.cy);
  gi.cBitsPixel = 24;
  gi.cPlanes = 1;
  gi.ulNumColors = static_cast<ULONG>(-1);
  gi.ulLogPixelsX = gi.ulLogPixelsY = static_cast<ULONG>(std::max(1L, std::lround(p.dpi * scale)));
  gi.flTextCaps = 0x7FFF;
  gi.ulAspectX = gi.ulAspectY = static_cast<ULONG>(p.dpi);
  gi.ulAspectXY = static_cast<ULONG>(p.dpi * 1414 / 1000);
  gi.xStyleStep = gi.yStyleStep = 1;
  gi.denStyleStep = p.dpi / kStyleUnitsPerInch;
  const LONG paper_w = static_cast<LONG>(std::lround(p.paper_w / s)), paper_h = static_cast<LONG>(std::lround(p.paper_h / s));
  switch (p.rotation) {
    case 90:
      gi.ptlPhysOffset = {static_cast<LONG>(std::lround(a[1] / s)), static_cast<LONG>(std::lround(a[0] / s))};
      gi.szlPhysSize = {paper_h, paper_w};
      break;
    case 270:
      gi.ptlPhysOffset = {static_cast<LONG>(std::lround((p.paper_h - a[3]) / s)),
                          static_cast<LONG>(std::lround((p.paper_w - a[2]) / s))};
      gi.szlPhysSize = {paper_h, paper_w};
      break;
    default:
      gi.ptlPhysOffset = {static_cast<LONG>(std::lround(a[0] / s)), static_cast<LONG>(std::lround((p.paper_h - a[3]) / s))};
      gi.szlPhysSize = {paper_w, paper_h};
  }
  std::memcpy(caps, &gi, std::min<std::size_t>(cjCaps, sizeof gi));
  DEVINFO di{};
  di.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_OPAQUERECT;
  di.cFonts = 0;
  di.iDitherFormat = BMF_24BPP;
  di.hpalDefault = p.palette;
  std::memcpy(pdi, &di, std::min<std::size_t>(cjDevInfo, sizeof di));
}

// The imageable area in micrometres from the paper's top-left corner.
RECTL imageable_um(const Pdev& p) {
  auto um = [](double pt) { return static_cast<LONG>(std::lround(pt * 25400.0 / 72.0)); };
  const auto& a = p.imageable;
  return RECTL{um(a[0]), um(p.paper_h - a[3]), um(a[2]), um(p.paper_h - a[1])};
}

DHPDEV enable_pdev(DEVMODEW* pdm, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo,
                   DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver) {
  auto p = std::make_unique<Pdev>();
  p->printer = hDriver;
  p->device_name = std::u16string(wview(pwszDeviceName));
  // A driver or PPD that cannot be read fails the device with the read's
  // error; one that reads but is no driver of the host's, as a bad format.
  SetLastError(NO_ERROR);
  const auto files = driver_files(hDriver);
  auto features = files ? load_feature_set(files->ppd) : nullptr;
  if (!features) {
    if (GetLastError() == NO_ERROR) SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  ensure_bpd(*features, files->ppd);
  p->settings = std::make_unique<Settings>(features, p->device_name);
  p->settings->load_installed(hDriver);
  if (!files->render_plugin.empty()) {
    // A plug-in that cannot start fails the device with its cause: the
    // module's load, or the plug-in's own error.
    SetLastError(NO_ERROR);
    p->plugin = RenderPlugin::load(files->render_plugin);
    if (!p->plugin || !p->plugin->enable_driver()) {
      const DWORD e = GetLastError();
      p->plugin.reset();
      SetLastError(e ? e : ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
  }
  const auto input = devmode_bytes(pdm);
  const DevModeCall call = p->plugin ? p->plugin->devmode_call() : DevModeCall();
  p->devmode = full_devmode(*p->settings, p->plugin ? &call : nullptr, p->plugin ? p->plugin->module() : nullptr,
                            hDriver, &p->devobj, input, false);
  if (p->devmode.empty()) return nullptr;
  auto part = plugin_part(p->devmode);
  p->devobj.hEngine = hdev;
  p->devobj.hPrinter = hDriver;
  p->devobj.hOEM = p->plugin ? p->plugin->module() : nullptr;
  p->devobj.pPublicDM = reinterpret_cast<PDEVMODEW>(p->devmode.data());
  p->devobj.pOEMDM = part.empty() ? nullptr : part.data();
  set_geometry(*p);
  // Without its palette the engine would hand the device its colours in
  // another order.
  p->palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  if (!p->palette) return nullptr;
  fill_device_info(*p, cjCaps, pdevcaps, cjDevInfo, pdi);
  register_pdev(p.get());
  if (p->plugin) {
    if (IPrintOemPS2* ps2 = p->plugin->ps2()) {
      RECTL area = imageable_um(*p);
      BOOL done = FALSE;
      ps2->GetPDEVAdjustment(&p->devobj, PDEV_ADJUST_PAPER_MARGIN_TYPE, &area, sizeof area, &done);
    }
    PDEVOEM oem = nullptr;
    SetLastError(NO_ERROR);
    if (FAILED(p->plugin->ps()->EnablePDEV(&p->devobj, pwszDeviceName, cPat, phsurfPatterns, cjCaps,
                                           reinterpret_cast<GDIINFO*>(pdevcaps), cjDevInfo, pdi, &g_host_ded, &oem))) {
      // The plug-in's cause, kept through the host's cleanup; a plug-in
      // that gives none refused the device, as a cancel does.
      const DWORD e = GetLastError();
      unregister_pdev(p.get());
      EngDeletePalette(p->palette);
      SetLastError(e ? e : ERROR_CANCELLED);
      return nullptr;
    }
    p->devobj.pdevOEM = oem;
  }
  return reinterpret_cast<DHPDEV>(&p.release()->devobj);
}

void disable_pdev(Pdev* p) {
  if (p->plugin) p->plugin->ps()->DisablePDEV(&p->devobj);
  unregister_pdev(p);
  if (p->palette) EngDeletePalette(p->palette);
  delete p;
}

}  // namespace
}  // namespace vplat::pshost

using namespace vplat::pshost;

VPLAT_DLL_ENTRY(host_module_entry)

// ---------------------------------------------------------------- PDEV and surface

static DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                                     HANDLE hDriver) {
  return guarded(
      [&] { return enable_pdev(pdm, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo, pdi, hdev, pwszDeviceName, hDriver); },
      DHPDEV{});
}

static void APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  if (Pdev* p = pdev_of(dhpdev)) p->devobj.hEngine = hdev;
}

static void APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
  if (Pdev* p = pdev_of(dhpdev)) disable_pdev(p);
}

static BOOL APIENTRY DrvResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev) {
  Pdev* o = pdev_of(old_pdev);
  Pdev* n = pdev_of(new_pdev);
  if (!o || !n) return FALSE;
  // The job goes on in the new PDEV.
  o->flush();
  n->in_doc = o->in_doc;
  n->header_written = o->header_written;
  n->document = o->document;
  n->job = o->job;
  n->output_failed = o->output_failed;
  n->output_error = o->output_error;
  n->sheet = std::move(o->sheet);
  n->fonts = std::move(o->fonts);
  o->sheet = SheetState{};
  o->in_doc = false;
  if (n->plugin && FAILED(n->plugin->ps()->ResetPDEV(&o->devobj, &n->devobj))) return FALSE;
  return TRUE;
}

static HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
  Pdev* p = pdev_of(dhpdev);
  if (!p) return nullptr;
  p->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&p->devobj), p->size, BMF_24BPP);
  if (p->surface && !EngAssociateSurface(p->surface, reinterpret_cast<HDEV>(p->devobj.hEngine), kSurfaceHooks)) {
    EngDeleteSurface(p->surface);
    p->surface = nullptr;
  }
  return p->surface;
}

static void APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
  Pdev* p = pdev_of(dhpdev);
  if (p && p->surface) EngDeleteSurface(p->surface);
  if (p) p->surface = nullptr;
}

// ---------------------------------------------------------------- calls a plug-in may hook

// A call the plug-in may hook: to its hook when it has one, else to the
// host's own function.
template <ULONG Index, typename F, typename... A>
auto dispatch(F host, SURFOBJ* pso, A... args) {
  using R = decltype(host(pso, args...));
  return guarded(
      [&]() -> R {
        if (auto hook = hook_of<F>(pso, Index)) return hook(pso, args...);
        return host(pso, args...);
      },
      R{});
}

static BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  return dispatch<INDEX_DrvStartDoc>(&host_StartDoc, pso, pwszDocName, dwJobId);
}

static BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl) { return dispatch<INDEX_DrvEndDoc>(&host_EndDoc, pso, fl); }

static BOOL APIENTRY DrvStartPage(SURFOBJ* pso) { return dispatch<INDEX_DrvStartPage>(&host_StartPage, pso); }

static BOOL APIENTRY DrvSendPage(SURFOBJ* pso) { return dispatch<INDEX_DrvSendPage>(&host_SendPage, pso); }

static ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  return dispatch<INDEX_DrvEscape>(&host_Escape, pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}

static BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                   POINTL* org, LINEATTRS* la, MIX mix) {
  return dispatch<INDEX_DrvStrokePath>(&host_StrokePath, pso, ppo, pco, pxo, pbo, org, la, mix);
}

static BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix,
                                 FLONG fl) {
  return dispatch<INDEX_DrvFillPath>(&host_FillPath, pso, ppo, pco, pbo, org, mix, fl);
}

static BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* stroke,
                                          LINEATTRS* la, BRUSHOBJ* fill, POINTL* org, MIX mix, FLONG fl) {
  return dispatch<INDEX_DrvStrokeAndFillPath>(&host_StrokeAndFillPath, pso, ppo, pco, pxo, stroke, la, fill, org, mix,
                                              fl);
}

static BOOL APIENTRY DrvBitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rc,
                               POINTL* ps, POINTL* pm, BRUSHOBJ* pbo, POINTL* pb, ROP4 rop4) {
  return dispatch<INDEX_DrvBitBlt>(&host_BitBlt, trg, src, mask, pco, pxlo, rc, ps, pm, pbo, pb, rop4);
}

static BOOL APIENTRY DrvCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* rc, POINTL* ps) {
  return dispatch<INDEX_DrvCopyBits>(&host_CopyBits, dst, src, pco, pxlo, rc, ps);
}

static BOOL APIENTRY DrvStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   COLORADJUSTMENT* pca, POINTL* ht, RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode) {
  return dispatch<INDEX_DrvStretchBlt>(&host_StretchBlt, dst, src, mask, pco, pxlo, pca, ht, rd, rs, pm, mode);
}

static BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
                                BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* org, MIX mix) {
  return dispatch<INDEX_DrvTextOut>(&host_TextOut, pso, pstro, pfo, pco, extra, opaque, fore, back, org, mix);
}

static DRVFN g_functions[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(DrvEnablePDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(DrvDisablePDEV)},
    {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(DrvResetPDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(DrvDisableSurface)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(DrvStartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(DrvEndDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(DrvStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(DrvSendPage)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(DrvEscape)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(DrvStrokePath)},
    {INDEX_DrvFillPath, reinterpret_cast<PFN>(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(DrvStrokeAndFillPath)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(DrvBitBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(DrvCopyBits)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(DrvStretchBlt)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(DrvTextOut)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(host_RealizeBrush)},
};

VPLAT_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (iEngineVersion < DDI_DRIVER_VERSION_NT4 || cj < sizeof(DRVENABLEDATA) || !pded) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  pded->c = sizeof g_functions / sizeof g_functions[0];
  pded->pdrvfn = g_functions;
  return TRUE;
}

VPLAT_EXPORT void APIENTRY DrvDisableDriver() {}

VPLAT_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  if (dwMode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
  if (!pBuffer || cbBuf < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(pBuffer) = 1;
  return TRUE;
}
