// The job's colour and image objects.
#include "blt/image_job.h"

#include <new>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/settings/applicability.h"
#include "pdev/pdev.h"
#include "util/driver_files.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

// Model database selectors of the engine's module and of its data file.
constexpr int kEngineModuleSelector = 4;
constexpr int kEngineDataSelector = 1;

std::uint16_t ImageModeOf(PrinterPdev& pdev) {
  switch (GetPdevSetting32(pdev, DDMID::ImageDataMode)) {
    case 0: return kImageRowsRaw;
    case 2: return kImageJpeg;
    default: return kImageRowsCompressed;
  }
}

}  // namespace

// The cache is searched from its start, so the first entry with this id wins. A setting that is
// absent is cached too, as an empty value, and is not looked up again.
std::optional<std::int32_t> PdevColorSettings::Number(DDMID id) const {
  ColorSettingsCache& cache = pdev_.color_settings;
  for (std::size_t k = 0; k < cache.count; ++k)
    if (cache.entries[k].id == id) return cache.entries[k].value;
  const auto v = ReadApplicable(SettingsView::OfBlock(pdev_.settings, pdev_.record), id);
  const std::optional<std::int32_t> value = v ? std::optional<std::int32_t>(v->Int()) : std::nullopt;
  // Once the array is full the value is still returned but not kept, so every later call for that
  // id reads the settings again.
  if (cache.count < cache.entries.size()) cache.entries[cache.count++] = {id, value};
  return value;
}

// Resetting the count is enough: Number looks at no entry beyond it and overwrites the old ones as
// it fills up again.
void ForgetColorSettings(PrinterPdev& pdev) { pdev.color_settings.count = 0; }

std::optional<std::u16string> PdevColorSettings::Text(DDMID id) const {
  const auto v = ReadApplicable(SettingsView::OfBlock(pdev_.settings, pdev_.record), id);
  if (!v || !v->Address()) return std::nullopt;
  return std::u16string(v->Text());
}

ColorFiles ColorFilesOf(PrinterPdev& pdev) {
  ColorFiles f;
  f.driver_directory = GetDriverDirectory(pdev.printer);
  f.engine = GetModelFilePath(pdev.printer, kEngineModuleSelector);
  f.engine_data = GetModelFilePath(pdev.printer, kEngineDataSelector);
  return f;
}

int StartImageJob(PrinterPdev& pdev) {
  // A job left from an earlier start is freed first, since the pointer to it is overwritten next.
  EndImageJob(pdev);
  pdev.imaging = new (std::nothrow) ImageJob;
  return pdev.imaging ? 0 : -1;
}

int StartColorMatching(PrinterPdev& pdev) {
  ImageJob* job = pdev.imaging;
  if (!job) return -1;
  // This may run more than once in a job, so the previous context goes before a new one is made.
  DeleteColorContext(&job->color);
  job->state.mode = ImageModeOf(pdev);
  PdevColorSettings settings(pdev);
  return CreateColorContext(&job->color, settings, GetResourceModule(), ColorFilesOf(pdev)) == kColorOk ? 0 : -1;
}

void EndImageJob(PrinterPdev& pdev) {
  delete pdev.imaging;
  // With the pointer null, ImageJobOf reports no job and a second EndImageJob does nothing.
  pdev.imaging = nullptr;
}

ImageJob* ImageJobOf(PrinterPdev& pdev) { return pdev.imaging; }

}  // namespace vorlgfx
