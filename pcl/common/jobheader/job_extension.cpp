// The settings extension of a job: restored from where the sheet saved it,
// and new snapshot files.
#include "pclcommon/jobheader/job_extension.h"

#include <string>
#include <string_view>

#include "pclcommon/fax/fax_temp_files.h"

using vorl::DDMID;

namespace {

constexpr std::u16string_view kPipePrefix = u"\\\\.\\pipe\\";

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

}  // namespace

JobExtensionSource RestoreJobSettingsExtension(HANDLE printer, const SettingsView& settings, DWORD* file_error) {
  if (file_error) *file_error = ERROR_SUCCESS;
  if (settings.devmode().size() < vorl::kDriverDevmodeSize + kSnapshotDeviceBlockBytes || !printer)
    return JobExtensionSource::kNone;
  void* extension = settings.devmode().data() + vorl::kDriverDevmodeSize;
  const std::u16string path(settings.Text(DDMID::SnapshotFilePath).value_or(u""));
  if (!path.empty() && !StartsWithNoCase(path, kPipePrefix)) {
    SetLastError(ERROR_SUCCESS);
    if (LoadSettingsSnapshot(printer, path.c_str(), 0, nullptr, extension, nullptr, nullptr))
      return JobExtensionSource::kFile;
    const DWORD error = GetLastError();
    if (file_error && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
        IsDriverSnapshotFile(path.c_str()))
      *file_error = error != ERROR_SUCCESS ? error : ERROR_FILE_CORRUPT;
  }
  const std::int32_t store = SnapshotStoreOf(settings.Int(DDMID::SettingsInUserStore).value_or(0));
  if (LoadSettingsSnapshot(printer, nullptr, store, nullptr, extension, nullptr, nullptr))
    return JobExtensionSource::kStore;
  // A failure leaves the extension as it came.
  return ReadDefaultDeviceSettings(printer, extension) ? JobExtensionSource::kDefaults : JobExtensionSource::kNone;
}

bool MakeSnapshotFile(const SettingsView& settings) {
  WCHAR directory[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, directory);
  if (n == 0 || n > MAX_PATH) return false;
  // Number 0: the system picks a number not in use and creates the file
  // new, so no file that was there before is ever taken.
  WCHAR name[MAX_PATH + 1] = {};
  if (GetTempFileNameW(directory, kDocumentTempFilePrefix, 0, name) == 0) return false;
  // A name the setting cannot hold whole would name another file.
  if (!IsDriverSnapshotFile(name) || settings.SetText(DDMID::SnapshotFilePath, name) != SettingStatus::Ok) {
    DeleteFileW(name);
    return false;
  }
  return true;
}
