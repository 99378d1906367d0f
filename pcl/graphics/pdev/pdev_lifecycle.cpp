// Making, handing over and destroying a PDEV, and its device surface.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "fonts/device_fonts.h"
#include "fonts/font_cache.h"
#include "job/job.h"
#include "job/job_options.h"
#include "output/output_channel.h"
#include "output/temp_file.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_merge.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/applicability.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/font_sub_table.h"
#include "pdev/pdev.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

constexpr DWORD kPdevHeapInitial = 8192;
constexpr FLONG kDeviceSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                                      HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
static_assert(kDeviceSurfaceHooks == 0x24EB);

// Serialises opening model databases across the PDEVs of the process.
std::mutex& ModelDataLock() {
  static std::mutex m;
  return m;
}

// The DEVMODE bytes the caller says it gave: its public size and its driver
// part, never more.
std::size_t DevmodeBytesGiven(const DEVMODEW* pdm) {
  if (!pdm || pdm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return 0;
  return static_cast<std::size_t>(pdm->dmSize) + pdm->dmDriverExtra;
}

// The settings block's DEVMODE part from the caller's DEVMODE. The driver's
// own layout is copied whole. A shorter or foreign DEVMODE is never read
// past the bytes it says it has: the model's defaults take its place, with
// the fields it carries merged in.
bool CopyDevmode(PrinterPdev& pdev, DEVMODEW* pdm, ModelContext& context) {
  const std::size_t given = DevmodeBytesGiven(pdm);
  if (given >= kDevmodeBytes && pdm->dmSize == sizeof(DEVMODEW)) {
    std::memcpy(pdev.settings, pdm, kDevmodeBytes);
    return true;
  }
  std::vector<std::uint8_t> block(kSettingsBlockBytes), scratch(kPrivateRecordBytes);
  if (!BuildDefaultSettings(&context, block.data(), scratch.data(), u"")) return false;
  if (given && !MergeDevmodeSettings(&context, block.data(), pdm, given, pdev.record, pdev.printer, 2)) return false;
  std::memcpy(pdev.settings, block.data(), kDevmodeBytes);
  return true;
}

// The page set-up record behind the DEVMODE, taken only when PaperMarginsInUse
// asks for it and the driver part is exactly one record longer than the
// driver's own, so the record lies inside what the caller gave.
void TakeTail(PrinterPdev& pdev, DEVMODEW* pdm) {
  if (!pdm || pdm->dmSize != sizeof(DEVMODEW) || pdm->dmDriverExtra != kDriverExtraBytes + kPageSetupTailBytes)
    return;
  // PaperMarginsInUse is read from a copy in a whole settings block: reads of
  // settings beyond the DEVMODE find zeros, not the caller's memory.
  std::vector<std::uint8_t> block(kSettingsBlockBytes, 0);
  std::memcpy(block.data(), pdm, kDevmodeBytes);
  if (GetApplicableValue(block.data(), nullptr, DDMID::PaperMarginsInUse, 0) != 1) return;
  pdm->dmDriverExtra = kDriverExtraBytes;
  const auto* tail = reinterpret_cast<const std::uint8_t*>(pdm) + kDevmodeBytes;
  std::uint16_t v[5];
  std::memcpy(v, tail, sizeof v);
  pdev.tail = PageSetupTail{v[0], v[1], v[2], v[3], v[4]};
  pdev.has_tail = true;
}

bool LoadModel(PrinterPdev& pdev) {
  pdev.model = static_cast<ModelFile*>(HeapAlloc(pdev.heap, HEAP_ZERO_MEMORY, sizeof(ModelFile)));
  pdev.base = static_cast<ModelFile*>(HeapAlloc(pdev.heap, HEAP_ZERO_MEMORY, sizeof(ModelFile)));
  if (!pdev.model || !pdev.base) return false;
  std::u16string data_file;
  if (!GetPrinterDataFilePath(pdev.printer, data_file)) return false;
  std::lock_guard g(ModelDataLock());
  if (LoadModelDatabaseFiles(data_file.c_str(), pdev.model, pdev.base) != kPclOk) return false;
  // The model's machine-wide registry path is where the temporary files of
  // its jobs are registered (a missing or overlong one keeps the last).
  ModelText path;
  if (ReadModelRegistryPath(pdev.model, 0, path) == kPclOk && path.present()) (void)SetDriverRegistryKey(path.get());
  return true;
}

bool InitPdevFromDevmode(PrinterPdev& pdev, DEVMODEW* pdm) {
  pdev.ddi_flags = 0;
  std::memcpy(pdev.signature, kPdevSignature, 4);
  std::memcpy(pdev.signature_end, kPdevSignature, 4);
  pdev.record = static_cast<std::uint8_t*>(HeapAlloc(pdev.heap, HEAP_ZERO_MEMORY, kPrivateRecordBytes));
  if (!pdev.record) return false;
  ModelContext context{pdev.model, pdev.base, nullptr};
  if (!UpgradePrinterData(pdev.printer, pdev.record, &context)) return false;
  if (!CopyDevmode(pdev, pdm, context) || !SetupPapers(pdev)) return false;
  pdev.copies = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::Copies));
  pdev.font_substitutions = ReadFontSubTable(pdev.printer);
  if (!pdev.font_substitutions) pdev.font_substitutions = BuildDefaultFontSubTable(&context);
  const std::int32_t dpi = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::PrintQuality));
  const std::int32_t scale = static_cast<std::int16_t>(GetPdevSetting16(pdev, DDMID::Scale));
  pdev.logical_dpi = dpi * scale / 100;
  pdev.job_active = false;
  pdev.fax_model = GetModelKind(pdev.model) == 2;
  return true;
}

// Frees what the PDEV holds and the heap with the PDEV itself.
void FreePdevResources(PrinterPdev* pdev) {
  delete pdev->device_fonts;
  delete pdev->font_cache;
  if (pdev->font_substitutions) GlobalFree(pdev->font_substitutions);
  if (pdev->model && pdev->base) UnloadModelDatabaseFiles(pdev->model, pdev->base);
  HANDLE heap = pdev->heap;
  pdev->~PrinterPdev();
  HeapDestroy(heap);
}

}  // namespace

bool IsValidPdev(const PrinterPdev* pdev) {
  return pdev && std::memcmp(pdev->signature, kPdevSignature, 4) == 0 &&
         std::memcmp(pdev->signature_end, kPdevSignature, 4) == 0;
}

PrinterPdev* PdevOfSurface(SURFOBJ* pso) {
  if (!pso) return nullptr;
  auto* pdev = reinterpret_cast<PrinterPdev*>(pso->dhpdev);
  return IsValidPdev(pdev) ? pdev : nullptr;
}

PrinterPdev* CreatePdev(DEVMODEW* pdm, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                        ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, HANDLE hDriver) {
  if (!pdevcaps || !pdi || !hdev || !hDriver) return nullptr;
  HANDLE heap = HeapCreate(0, kPdevHeapInitial, 0);
  if (!heap) return nullptr;
  void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PrinterPdev));
  if (!block) {
    HeapDestroy(heap);
    return nullptr;
  }
  auto* pdev = new (block) PrinterPdev{};
  pdev->heap = heap;
  pdev->printer = hDriver;
  pdev->hdev = hdev;
  if (!LoadDataAccessLibrary(GetDriverModuleHandle())) {
    UnloadDataAccessLibrary();
    FreePdevResources(pdev);
    return nullptr;
  }
  TakeTail(*pdev, pdm);
  const bool loaded = LoadModel(*pdev);
  if (loaded) {
    // Without its font list the PDEV still prints, with downloaded fonts only.
    const std::u16string families = ListSystemTrueTypeFamilies();
    pdev->device_fonts = BuildDeviceFontList(pdev->model, pdev->base, families.c_str()).release();
  }
  if (!loaded || !InitPdevFromDevmode(*pdev, pdm)) {
    FreePdevResources(pdev);
    UnloadDataAccessLibrary();
    return nullptr;
  }
  // A model that does not say whether it prints in colour (header item 5
  // of 255) leaves the overrides' colour switch off; the PDEV serves all the
  // same.
  const bool filled = FillGdiInfo(*pdev, cjCaps, pdevcaps);
  (void)InitEscapeOverrides(pdev);
  if (!filled || !FillDevInfo(*pdev, cjDevInfo, pdi)) {
    if (pdev->palette) EngDeletePalette(pdev->palette);
    FreePdevResources(pdev);
    UnloadDataAccessLibrary();
    return nullptr;
  }
  if (phsurfPatterns)
    for (ULONG i = 0; i < cPat; ++i) phsurfPatterns[i] = nullptr;
  return pdev;
}

void CompletePdev(PrinterPdev* pdev, HDEV hdev) {
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  pdev->hdev = hdev;
}

BOOL ResetPdev(PrinterPdev* old, PrinterPdev* fresh) {
  // A started document without its transform tracker has no job that could
  // move.
  if (!IsValidPdev(old) || !IsValidPdev(fresh) || ((old->ddi_flags & kDdiDocStarted) && !old->tracker)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(old->ddi_flags & kDdiDocStarted) && !old->job_active) {
    std::memcpy(fresh->job.saved_settings, old->job.saved_settings, sizeof fresh->job.saved_settings);
    return TRUE;
  }
  // The running job moves to the new PDEV; the old one keeps nothing of it.
  fresh->options = old->options;
  fresh->page = old->page;
  fresh->overrides = old->overrides;
  fresh->job = old->job;
  fresh->channel = old->channel;
  fresh->job.sink.channel = fresh->channel;
  fresh->job.writer.sink = &fresh->job.sink;
  fresh->escapes = std::move(old->escapes);
  fresh->fax = std::move(old->fax);
  fresh->tracker = std::move(old->tracker);
  if (fresh->tracker) fresh->tracker->owner = fresh;
  old->channel = nullptr;
  old->job = JobState{};
  std::swap(fresh->font_cache, old->font_cache);
  fresh->imaging = std::exchange(old->imaging, nullptr);
  old->options = JobOptions{};
  fresh->job_active = old->job_active;
  if (IsJobOutputOpen(fresh)) {
    // The job keeps its settings; only the page fields come from the new
    // DEVMODE.
    std::uint8_t devmode[kDevmodeBytes];
    std::memcpy(devmode, fresh->settings, kDevmodeBytes);
    std::memcpy(fresh->settings, old->settings, kSettingsBlockBytes);
    const SettingsView job = SettingsView::OfBlock(fresh->settings, fresh->record);
    const SettingsView asked = SettingsView::OfDevmode(devmode, fresh->record);
    for (DDMID id : {DDMID::Orientation, DDMID::PaperSize, DDMID::PaperLength, DDMID::PaperWidth, DDMID::FormName,
                     DDMID::DefaultSource})
      // Both views hold these public fields, so no copy can miss.
      (void)job.CopyFrom(asked, id);
    // Sheets of the document's own paper follow it: one page a sheet at
    // once, more from the next sheet on, the open one keeping its cells. A
    // paper the job prints on whatever the document's, and a booklet's
    // sheets, stay.
    if (!SheetFollowsDocument(*fresh)) {
      fresh->output_paper = std::move(old->output_paper);
    } else if (fresh->page.layout.pages_per_side > 1) {
      fresh->next_output_paper = std::move(fresh->output_paper);
      fresh->output_paper = std::move(old->output_paper);
    }
  } else {
    std::memcpy(fresh->settings + kDevmodeBytes, old->settings + kDevmodeBytes, kSettingsBlockBytes - kDevmodeBytes);
  }
  if (fresh->fax_model) CopyFaxSettings(*fresh, *old);
  fresh->ddi_flags |= kDdiResetHandOver | (old->ddi_flags & (kDdiDocStarted | kDdiPageSeen));
  return MarkSettingsChanged(fresh, old) == 0 ? TRUE : FALSE;
}

void DestroyPdev(PrinterPdev* pdev) {
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  // A job still held here (its document never ended) goes with the PDEV.
  CloseJobOutput(pdev);
  if (pdev->palette) EngDeletePalette(pdev->palette);
  FreePdevResources(pdev);
  UnloadDataAccessLibrary();
}

HSURF CreateDeviceSurface(PrinterPdev* pdev) {
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::int32_t dpi = static_cast<std::int16_t>(GetPdevSetting16(*pdev, DDMID::PrintQuality));
  const PaperDescription& p = pdev->logical_paper;
  const SIZEL size{UnitsToPixels(p.right - p.left, dpi), UnitsToPixels(p.bottom - p.top, dpi)};
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
  if (!surface) return nullptr;
  if (!EngAssociateSurface(surface, pdev->hdev, kDeviceSurfaceHooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  pdev->surface = surface;
  return surface;
}

void DeleteDeviceSurface(PrinterPdev* pdev) {
  if (!IsValidPdev(pdev)) return;
  if (pdev->surface) EngDeleteSurface(pdev->surface);
  pdev->surface = nullptr;
}

// Settings are read as applicable, from the PDEV's whole settings block and
// record (the view bounds every field to them).
std::uint32_t GetPdevSetting32(PrinterPdev& pdev, DDMID id) {
  if (!SettingsView::OfBlock(pdev.settings, pdev.record).Holds(id)) return static_cast<std::uint32_t>(kApplicableValueFailed);
  return static_cast<std::uint32_t>(GetApplicableValue(pdev.settings, pdev.record, id, 0));
}

std::uint16_t GetPdevSetting16(PrinterPdev& pdev, DDMID id) { return static_cast<std::uint16_t>(GetPdevSetting32(pdev, id)); }

const WCHAR* GetPdevSettingString(PrinterPdev& pdev, DDMID id) {
  if (!SettingsView::OfBlock(pdev.settings, pdev.record).Holds(id)) return nullptr;
  const std::uint64_t v = GetApplicableValue(pdev.settings, pdev.record, id, 0);
  if (v == kApplicableValueFailed) return nullptr;
  return reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(v));
}

}  // namespace vorlgfx
