// The job's colour and image objects.
#include "image_job.h"

#include <new>
#include <vector>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/applicability.h"
#include "pdev.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

// Model database selectors of the engine's module and of its data file.
constexpr int kEngineModuleSelector = 4;
constexpr int kEngineDataSelector = 1;

std::u16string ModelFile(PrinterPdev& pdev, int selector, const std::u16string& directory) {
  ModelText name;
  if (directory.empty() || ReadModelStringBySelector(pdev.model, selector, name) != kPclOk || !name.present())
    return {};
  // A model database names files beside the driver, nothing else.
  if (!IsPlainFileName(name.view())) return {};
  return directory + std::u16string(name.view());
}

std::uint16_t ImageModeOf(PrinterPdev& pdev) {
  switch (GetPdevSetting32(pdev, DDMID::ImageDataMode)) {
    case 0: return kImageRowsRaw;
    case 2: return kImageJpeg;
    default: return kImageRowsCompressed;
  }
}

}  // namespace

std::optional<std::int32_t> PdevColorSettings::Number(DDMID id) const {
  const auto v = ReadApplicable(SettingsView::OfBlock(pdev_.settings, pdev_.record), id);
  if (!v) return std::nullopt;
  return v->Int();
}

std::optional<std::u16string> PdevColorSettings::Text(DDMID id) const {
  const auto v = ReadApplicable(SettingsView::OfBlock(pdev_.settings, pdev_.record), id);
  if (!v || !v->Address()) return std::nullopt;
  return std::u16string(v->Text());
}

std::u16string GetDriverDirectory(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return {};
  std::vector<std::uint8_t> info(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) return {};
  const auto* d2 = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
  if (!d2->pDriverPath) return {};
  const std::u16string path = d2->pDriverPath;
  std::u16string upper = path;
  for (auto& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  const std::size_t dll = upper.find(u".DLL");
  if (dll == std::u16string::npos) return {};
  const std::size_t slash = path.rfind(u'\\', dll);
  if (slash == std::u16string::npos) return {};
  return path.substr(0, slash + 1);
}

ColorFiles ColorFilesOf(PrinterPdev& pdev) {
  ColorFiles f;
  f.driver_directory = GetDriverDirectory(pdev.printer);
  f.engine = ModelFile(pdev, kEngineModuleSelector, f.driver_directory);
  f.engine_data = ModelFile(pdev, kEngineDataSelector, f.driver_directory);
  return f;
}

int StartImageJob(PrinterPdev& pdev) {
  EndImageJob(pdev);
  pdev.imaging = new (std::nothrow) ImageJob;
  return pdev.imaging ? 0 : -1;
}

int StartColorMatching(PrinterPdev& pdev) {
  ImageJob* job = pdev.imaging;
  if (!job) return -1;
  DeleteColorContext(&job->color);
  job->state.mode = ImageModeOf(pdev);
  PdevColorSettings settings(pdev);
  return CreateColorContext(&job->color, settings, GetResourceModule(), ColorFilesOf(pdev)) == kColorOk ? 0 : -1;
}

void EndImageJob(PrinterPdev& pdev) {
  delete pdev.imaging;
  pdev.imaging = nullptr;
}

ImageJob* ImageJobOf(PrinterPdev& pdev) { return pdev.imaging; }

}  // namespace vorlgfx
