// The driver directory and the files the model database names in it.
#include "util/driver_files.h"

#include "drivershared/handles.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/stores/chunked_printer_data.h"

namespace vorlgfx {

// Builds full paths for files beside the printer driver: the directory is cut from the driver's
// own path, and a plain file name, given or read from the model database, is appended. A step that
// cannot go on returns an empty string, which the next one passes along, so callers test for
// empty.
std::u16string DriverDirectoryOf(std::u16string_view driver_path) {
  std::u16string upper(driver_path);
  for (auto& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - (u'a' - u'A'));
  const std::size_t dll = upper.find(u".DLL");
  if (dll == std::u16string::npos) return {};
  const std::size_t slash = driver_path.rfind(u'\\', dll);
  if (slash == std::u16string_view::npos) return {};
  return std::u16string(driver_path.substr(0, slash + 1));
}

std::u16string GetDriverDirectory(HANDLE printer) {
  const GlobalPtr<DRIVER_INFO_2W> info(static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfoAlloc(printer, 2)));
  if (!info || !info->pDriverPath) return {};
  return DriverDirectoryOf(info->pDriverPath);
}

std::u16string DriverFilePath(HANDLE printer, std::u16string_view name) {
  if (!IsPlainFileName(name)) return {};
  const std::u16string directory = GetDriverDirectory(printer);
  if (directory.empty()) return {};
  return directory + std::u16string(name);
}

std::u16string GetModelFilePath(HANDLE printer, int selector) {
  const UniqueModelContext database(OpenModelDatabase(printer));
  if (!database) return {};
  ModelText name;
  if (ReadModelStringBySelector(database->model, selector, name) != kPclOk || !name.present()) return {};
  return DriverFilePath(printer, name.view());
}

}  // namespace vorlgfx
