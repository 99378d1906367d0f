// The DLL entry and the driver-level exports: the function table handed to
// the engine, and what the engine asks of the driver as a whole.
#include "ddi/ddi_exports.h"
#include "ddi/ddi_trace.h"
#include "fonts/glyph_sets.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/model/model_cache.h"

namespace vorlgfx {
namespace {

// Serves both as the oldest engine version accepted and as the version reported back in
// DrvEnableDriver.
constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT4;

// The cast to PFN drops the function's type, so the compiler cannot notice an index paired with
// the wrong export; each row has to name the same function twice.
#define VORLGFX_ROW(index, fn) DRVFN{index, reinterpret_cast<PFN>(&fn)}

// The table in the engine's order of rows.
const DRVFN kFunctionTable[] = {
    VORLGFX_ROW(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    VORLGFX_ROW(INDEX_DrvResetPDEV, DrvResetPDEV),
    VORLGFX_ROW(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    VORLGFX_ROW(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    VORLGFX_ROW(INDEX_DrvEnableSurface, DrvEnableSurface),
    VORLGFX_ROW(INDEX_DrvDisableSurface, DrvDisableSurface),
    VORLGFX_ROW(INDEX_DrvBitBlt, DrvBitBlt),
    VORLGFX_ROW(INDEX_DrvStretchBlt, DrvStretchBlt),
    VORLGFX_ROW(INDEX_DrvCopyBits, DrvCopyBits),
    VORLGFX_ROW(INDEX_DrvTextOut, DrvTextOut),
    VORLGFX_ROW(INDEX_DrvQueryFont, DrvQueryFont),
    VORLGFX_ROW(INDEX_DrvQueryFontTree, DrvQueryFontTree),
    VORLGFX_ROW(INDEX_DrvQueryFontData, DrvQueryFontData),
    VORLGFX_ROW(INDEX_DrvQueryAdvanceWidths, DrvQueryAdvanceWidths),
    VORLGFX_ROW(INDEX_DrvSendPage, DrvSendPage),
    VORLGFX_ROW(INDEX_DrvStrokePath, DrvStrokePath),
    VORLGFX_ROW(INDEX_DrvFillPath, DrvFillPath),
    VORLGFX_ROW(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    VORLGFX_ROW(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    VORLGFX_ROW(INDEX_DrvStartPage, DrvStartPage),
    VORLGFX_ROW(INDEX_DrvStartDoc, DrvStartDoc),
    VORLGFX_ROW(INDEX_DrvEscape, DrvEscape),
    VORLGFX_ROW(INDEX_DrvEndDoc, DrvEndDoc),
    VORLGFX_ROW(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    VORLGFX_ROW(INDEX_DrvStretchBltROP, DrvStretchBltROP),
};
// Adding or removing a row must change this count too. The engine is given the table's real size,
// not this number.
static_assert(std::size(kFunctionTable) == 25);

#undef VORLGFX_ROW

}  // namespace
}  // namespace vorlgfx

using namespace vorlgfx;

// Thread notifications fall through both branches and do nothing. Detach undoes the attach steps
// in reverse order: the model databases are let go first, then the module paths.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    SelectTraceLogFile(TraceLogFile::Graphics);
    InitModulePaths(module, nullptr);
    // Each job reads the model's file names; the model is read once while
    // the module is loaded and its files stay unchanged.
    KeepModelDatabases(true);
  } else if (reason == DLL_PROCESS_DETACH) {
    KeepModelDatabases(false);
    ResetModulePaths();
  }
  return TRUE;
}
VPLAT_DLL_ENTRY(DllMain)

BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  TracedCall t(u"DrvEnableDriver");
  // An engine newer than the driver version is accepted, an older one refused. The size check
  // comes before any write, so a structure too short for the three fields below is left untouched.
  if (iEngineVersion < kDriverVersion || cj < sizeof(DRVENABLEDATA) || !pded) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return t.Exit(u"DrvEnableDriver RetValue = %d", FALSE);
  }
  pded->iDriverVersion = kDriverVersion;
  pded->c = static_cast<ULONG>(std::size(kFunctionTable));
  // The const_cast is there only because the field is not const. The table has static storage, so
  // the pointer stays valid after this call, as long as the module is loaded.
  pded->pdrvfn = const_cast<DRVFN*>(kFunctionTable);
  // The glyph sets are made last, and their failure fails the call although `pded` is already
  // filled in.
  return t.Exit(u"DrvEnableDriver RetValue = %d", CreateGlyphSets() ? TRUE : FALSE);
}

// Releases the glyph sets made by DrvEnableDriver. The module paths can be reset here and again at
// process detach.
void DrvDisableDriver() {
  TracedCall t(u"DrvDisableDriver");
  FreeGlyphSets();
  ResetModulePaths();
  t.Exit(u"DrvDisableDriver");
}

// Answers one question, whether the driver runs in user mode, with a DWORD of 1 for yes; any other
// mode is refused.
BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  TracedCall t(u"DrvQueryDriverInfo");
  if (dwMode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return t.Exit(u"DrvQueryDriverInfo RetValue = %d", FALSE);
  }
  // Written before the buffer is checked, so a caller can ask for the size first: with a null
  // buffer it gets FALSE, ERROR_INSUFFICIENT_BUFFER and a needed size of 4, and can then call
  // again.
  if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
  if (!pBuffer || cbBuf < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return t.Exit(u"DrvQueryDriverInfo RetValue = %d", FALSE);
  }
  *static_cast<DWORD*>(pBuffer) = 1;
  return t.Exit(u"DrvQueryDriverInfo RetValue = %d", TRUE);
}
