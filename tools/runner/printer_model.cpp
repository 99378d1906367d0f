// A printer opened with its driver's model database and user-interface DLL.
#include "printer_model.h"

#include "pclcommon/model/model_file.h"
#include "vplat/machine.h"

namespace runner {
namespace {

// A model database is a file of the extension DDD.
bool is_model_database(std::u16string_view path) {
  const std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos || path.size() - dot != 4) return false;
  for (std::size_t i = dot + 1; i < path.size(); ++i)
    if (path[i] != u'D' && path[i] != u'd') return false;
  return true;
}

std::string file_name(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return vplat::to_utf8(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// That the database at `path` is damaged, naming the file of it that is
// (the model file or the base file it names); nothing when it loads whole
// or fails for another cause.
std::optional<std::string> damage_of(const std::u16string& path) {
  ModelFile model{}, base{};
  ModelDamage damage;
  if (LoadModelDatabaseFiles(path.c_str(), &model, &base, &damage) == kPclOk) {
    (void)UnloadModelDatabaseFiles(&model, &base);
    return std::nullopt;
  }
  if (damage.source == 0) return std::nullopt;
  return "the printer model's database " + file_name(damage.file) + " is damaged (error " +
         std::to_string(ERROR_FILE_CORRUPT) + ")";
}

// What a failed open of the database at `path` says, with the error it left.
std::string open_failed(const std::u16string& path, DWORD cause) {
  if (cause == ERROR_FILE_CORRUPT) {
    if (auto damaged = damage_of(path)) return *damaged;
    return "the printer model's database " + file_name(path) + " is damaged (error " + std::to_string(cause) + ")";
  }
  // A failure that set no error is the file's own.
  return "cannot read the printer model's database " + file_name(path) + " (error " +
         std::to_string(cause ? cause : ERROR_INVALID_DATA) + ")";
}

}  // namespace

PrinterModel::PrinterModel(const std::string& printer, const std::string& ui) {
  std::u16string name = vplat::from_utf8(printer);
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) {
    error_ = "cannot open the printer " + printer + " (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  printer_.reset(h);
  // The driver's data file: its reader answers false both for a driver that
  // names none and for a call that failed, which alone sets an error.
  std::u16string path;
  SetLastError(ERROR_SUCCESS);
  if (!GetPrinterDataFilePath(h, path)) {
    if (const DWORD cause = GetLastError(); cause != ERROR_SUCCESS)
      error_ = "cannot read the driver of the printer " + printer + " (error " + std::to_string(cause) + ")";
    return;
  }
  if (!is_model_database(path)) return;
  SetLastError(ERROR_SUCCESS);
  model_.reset(OpenModelDatabaseFile(path.c_str()));
  if (!model_) {
    error_ = open_failed(path, GetLastError());
    return;
  }
  driver_.emplace(ui);
  if (!driver_->loaded()) {
    error_ = "cannot load " + ui + " (error " + std::to_string(GetLastError()) + ")";
  }
}

bool is_model_database_name(const std::string& data) { return is_model_database(vplat::from_utf8(data)); }

std::optional<std::string> damaged_model_database(const std::string& data) {
  const std::u16string path = std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(data);
  if (!is_model_database(path)) return std::nullopt;
  return damage_of(path);
}

}  // namespace runner
